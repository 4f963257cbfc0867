// Counts what Pango complains of while it lives (an index outside a
// layout's text, text that is not UTF-8): a test holds it to none.
#pragma once

#include <glib.h>

namespace zd::test {

class PangoComplaints {
public:
    PangoComplaints() {
        handler_ = g_log_set_handler("Pango", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL), &PangoComplaints::heard, this);
    }
    ~PangoComplaints() { g_log_remove_handler("Pango", handler_); }
    PangoComplaints(const PangoComplaints&) = delete;
    PangoComplaints& operator=(const PangoComplaints&) = delete;
    int count() const { return count_; }

private:
    static void heard(const gchar*, GLogLevelFlags, const gchar*, gpointer self) { ++static_cast<PangoComplaints*>(self)->count_; }
    guint handler_ = 0;
    int count_ = 0;
};

} // namespace zd::test
