// The fakes are header-only; this file gives the meta-object compiler a source to find them by.
#include "LumarcAppViewsTests/TestSupport/FakeModels.hpp"
