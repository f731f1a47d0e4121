#pragma once

// LumarcCodedError lives in the platform layer, so that every layer down to Support can throw coded errors;
// this header keeps the records' include path working.

#include "LumarcCore/Support/LumarcCodedError.hpp"
