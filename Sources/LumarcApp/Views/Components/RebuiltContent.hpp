#pragma once

// Views that rebuild a part of themselves from the model take the old part out at once (hidden and out of
// the widget tree, so that nothing finds or draws it any more) and delete it once the current event is done:
// the click that asked for the rebuild may come from a widget inside it.

#include <QLayout>
#include <QWidget>

namespace lumarc {

void discardRebuilt(QWidget& widget);
// Every item of the layout; widgets as above.
void discardItems(QLayout& layout);

}  // namespace lumarc
