// What the composing tests share: a headless application with one empty
// window, a people directory that searches by name prefix and records each
// search, and recipients that can or cannot be archived.
#pragma once

#include "lattice/tables/LTListDataSource.h"
#include "lattice/tables/LTTableItem.h"
#include "platform/foundation/NSCoder.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <gtest/gtest.h>

#include <string>
#include <algorithm>
#include <cmath>
#include <vector>

namespace zd::test {

// A person the composer can address; archived under its name.
class Person : public Object, public NSCoding {
public:
    explicit Person(std::string name) : name(std::move(name)) {}
    std::string classForCoder() const override { return "ComposeTestPerson"; }
    void encodeWithCoder(NSCoder& coder) const override { coder.encodeValue(Value(name), "name"); }
    static void registerForCoding() {
        NSCoder::registerClass("ComposeTestPerson", [](NSCoder& coder) -> Ref<Object> {
            return make<Person>(std::string(coder.decodeValue("name").string()));
        });
    }
    std::string name;
};

// A person that cannot be archived.
class Stranger : public Object {
public:
    explicit Stranger(std::string name) : name(std::move(name)) {}
    std::string name;
};

// Rows are text items; the directory answers at once and records the
// searches it was asked for.
class Directory : public LTListDataSource {
public:
    explicit Directory(std::vector<std::string> names = {"Ada", "Alan", "Barbara", "Brian", "Grace"})
        : names_(std::move(names)) {}

    void search(const std::string& text) override {
        searches.push_back(text);
        if (holdsLoads) {
            didStartLoad();
            return;
        }
        std::vector<Ref<Object>> rows;
        for (const std::string& name : names_)
            if (!text.empty() && name.starts_with(text)) rows.push_back(LTTableTextItem::itemWithText(name, "zd://person/" + name));
        setItems(std::move(rows));
        didFinishLoad();
    }
    std::string tableViewLabelForObject(UITableView& table, const Ref<Object>& object) override {
        if (auto person = cast<Person>(object)) return person->name;
        if (auto stranger = cast<Stranger>(object)) return stranger->name;
        return LTListDataSource::tableViewLabelForObject(table, object);
    }

    void tableViewCellWillAppearAtIndexPath(UITableView&, UITableViewCell& cell, NSIndexPath) override {
        if (unselectable) cell.setSelectionStyle(UITableViewCellSelectionStyleNone);
    }

    bool isLoading() const override { return loading; }
    void cancel() override {
        ++cancels;
        loading = false;
    }

    std::vector<std::string> searches;
    bool unselectable = false;
    bool loading = false;
    int cancels = 0;
    // Searches start loading and never finish (a slow directory).
    bool holdsLoads = false;

private:
    std::vector<std::string> names_;
};

class ComposeTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.start(app);
        Person::registerForCoding();
    }
    const Ref<UIWindow>& window() const { return app->window; }

    Ref<EmptyWindowApp> app = make<EmptyWindowApp>();
    UITestDriver driver;
};

} // namespace zd::test
