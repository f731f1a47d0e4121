#pragma once

// The window's widgets render their texts anew when they receive QEvent::LanguageChange (Qt passes the event
// on from a widget to all its children). After the user's language choice changed, the window calls
// announceLanguageChange: every open window and everything in it receives the event at once, after the application's
// font has changed to the families of the new language (AppFont::applicationFont).
//
// Main thread only.

namespace lumarc {

void announceLanguageChange();

}  // namespace lumarc
