#pragma once
// The slip form of bank 021: its mark in every section and the ASBACE key under the instructions.
#include "bankslips/forms/SlipForm.h"

namespace bankslips {

class TBoleto021 : public SlipForm {
public:
    TBoleto021();
};

} // namespace bankslips
