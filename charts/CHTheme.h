// CHTheme: a named look that dresses a graph in one call.
//
// A theme sets a graph's background, its plot area frame (fill, border,
// corner radius) and every axis of its axis set; applyThemeToGraph runs the
// three hooks in that order and skips a part the graph lacks. Themes are
// found by display name in a process-wide registry that each concrete
// theme fills once, at program start, from its own file:
//
//   graph->applyTheme(CHTheme::themeNamed(kCHSlateTheme));
//
// Every themeNamed call gives a new instance; a theme keeps no state but
// the kind of graph its newGraph makes. Themes archive as "CHTheme" by name
// and come back as a fresh instance of the registered class.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class CHAxisSet;
class CHGraph;
class CHPlotAreaFrame;

inline constexpr const char* kCHSlateTheme = "Slate";

class CHTheme : public Object, public NSCoding {
public:
    // A kind of theme: its display name and how to make one. Registered
    // kinds are told apart by identity.
    struct Class {
        std::string name;
        std::function<Ref<CHTheme>()> make;
    };

    // A new instance of the first registered kind with exactly this name;
    // null for none.
    static Ref<CHTheme> themeNamed(std::string_view name);
    // Raises CHException for a kind already registered.
    static void registerTheme(const Class& themeClass);
    // The registered kinds by name, case-insensitively.
    static std::vector<const Class*> themeClasses();

    // The kind this theme is; CHTheme's own is named "CHTheme".
    virtual const Class& themeClass() const;
    const std::string& name() const { return themeClass().name; }

    // The archive name of the graph class newGraph makes ("" for none).
    const std::string& graphClass() const { return graphClass_; }
    // Only a class that derives from CHGraph, and is not CHGraph itself, is
    // taken; anything else raises CHException.
    void setGraphClass(std::string_view className);

    void applyThemeToGraph(CHGraph& graph);
    // A graph of graphClass dressed in the theme (the caller owns it); the
    // base makes none.
    virtual Ref<CHGraph> newGraph() { return nullptr; }
    virtual void applyThemeToBackground(CHGraph& /*graph*/) {}
    virtual void applyThemeToPlotArea(CHPlotAreaFrame& /*plotAreaFrame*/) {}
    virtual void applyThemeToAxisSet(CHAxisSet& /*axisSet*/) {}

    std::string classForCoder() const override { return "CHTheme"; }
    void encodeWithCoder(NSCoder& coder) const override;
    // A fresh instance of the stored name with the stored graph class; null
    // for a name no registered kind has.
    static Ref<CHTheme> initWithCoder(NSCoder& coder);

protected:
    // Makes a graph of the named class with the frame; null for an unknown class.
    static Ref<CHGraph> makeGraphOfClass(const std::string& className, CGRect frame);

private:
    std::string graphClass_;
};

} // namespace zd
