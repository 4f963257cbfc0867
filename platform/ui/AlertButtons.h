// AlertButtons: which button of an alert or an action sheet Escape and
// Return press, the one rule every popup of the program answers to.
//
// The layout of a question stays as its screen made it (some keep "Yes" as
// the cancel button, some have no cancel button at all); only the keys go
// by what the buttons do. A question whose answer deletes, discards, clears,
// bans, logs out or reports says so by naming that button destructive.
#pragma once

namespace zd {

struct AlertButtons {
    long count = 0;
    // Where the layout keeps its cancel button, -1 for none.
    long cancel = -1;
    // The default: the first button other than the cancel button.
    long preferred = -1;
    // The button that destroys something, -1 for a harmless question.
    long destructive = -1;
    // A button titled Cancel among the others, -1 for none.
    long titledCancel = -1;

    // Escape: the answer that leaves everything as it was (the cancel
    // button unless it destroys, a Cancel among the others, the other
    // answer of a two-button question, or an only button); -1 when no
    // button is safe to press.
    long safeAnswer() const;
    // Return: the default button, unless the question destroys something;
    // then the safe answer, so that Return never acts where Escape would not.
    long returnAnswer() const;
};

} // namespace zd
