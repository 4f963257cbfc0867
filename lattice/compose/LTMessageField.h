// The header fields of a message composer, as small model objects.
//
// Each field has a title shown at its left and a required flag that gates
// Send; it makes its own view for the composer and saves and restores that
// view's value in the composer's saved state. Recipients are tokens in a
// picker; subject and other one-line texts are plain picker fields without
// a data source. On Send the composer writes the views' values back into
// the fields (recipients() and text()) and hands the fields over.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <string>
#include <vector>

namespace zd {

class LTMessageController;
class UIView;

class LTMessageField : public Object {
public:
    LTMessageField() = default;
    LTMessageField(std::string title, bool required) : title_(std::move(title)), required_(required) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    bool required() const { return required_; }
    void setRequired(bool required) { required_ = required; }

    // None for a plain field.
    virtual Ref<UIView> createViewForController(LTMessageController& controller);
    // The view's value for the saved state; null when there is none.
    virtual Value persistField(UIView& view);
    virtual void restoreField(UIView& view, const Value& data);
    virtual std::string description() const { return title_; }

private:
    std::string title_;
    bool required_ = false;
};

class LTMessageRecipientField : public LTMessageField {
public:
    using LTMessageField::LTMessageField;

    const std::vector<Ref<Object>>& recipients() const { return recipients_; }
    void setRecipients(std::vector<Ref<Object>> recipients) { recipients_ = std::move(recipients); }

    Ref<UIView> createViewForController(LTMessageController& controller) override;
    // A picker's tokens whose objects can be archived, and its text.
    Value persistField(UIView& view) override;
    void restoreField(UIView& view, const Value& data) override;
    std::string description() const override;

private:
    std::vector<Ref<Object>> recipients_;
};

class LTMessageTextField : public LTMessageField {
public:
    using LTMessageField::LTMessageField;

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

    Ref<UIView> createViewForController(LTMessageController& controller) override;
    Value persistField(UIView& view) override;
    void restoreField(UIView& view, const Value& data) override;
    std::string description() const override { return title() + " " + text_; }

private:
    std::string text_;
};

// The field whose text is the message's subject and the screen's title.
class LTMessageSubjectField : public LTMessageTextField {
public:
    using LTMessageTextField::LTMessageTextField;
};

} // namespace zd
