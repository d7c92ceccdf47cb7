#pragma once
// The general slip form: every bank but 021, 104 and 399 without registered collection.
#include "bankslips/forms/SlipForm.h"

namespace bankslips {

class TBoleto : public SlipForm {
public:
    TBoleto();
};

} // namespace bankslips
