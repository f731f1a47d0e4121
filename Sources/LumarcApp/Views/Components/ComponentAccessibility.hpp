#pragma once

// What assistive technologies are told about the design system's own controls, beyond what Qt says of a
// plain widget: a disclosure header is an expandable control named by its label, expanded or collapsed,
// that "press" and "toggle" operate; a selection row reports whether it is the selected row.
//
// The components call ensureComponentAccessibility when they are built; it registers the interfaces with Qt
// once per process (Qt keeps one registry of accessibility factories for the whole application).

namespace lumarc {

void ensureComponentAccessibility();

}  // namespace lumarc
