#pragma once

// The room beside the text of a button that answers a question put to the user (an interrupted write's two
// choices, the way on from a plan that can no longer be approved, the lead to the waiting plans). The style's
// own margin leaves a text all but touching the button's edges; such a button is made wide enough for at
// least kButtonSideRoom between each edge and its text (and symbol), never narrower than the style makes it.
// Call it again whenever the text changes.

class QPushButton;

namespace lumarc {

inline constexpr int kButtonSideRoom = 12;

void giveSideRoom(QPushButton& button);

}  // namespace lumarc
