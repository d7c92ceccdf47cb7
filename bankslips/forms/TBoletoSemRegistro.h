#pragma once
// The slip form of bank 399's unregistered collection (CNR): instalment boxes, no species or acceptance.
#include "bankslips/forms/SlipForm.h"

namespace bankslips {

class TBoletoSemRegistro : public SlipForm {
public:
    TBoletoSemRegistro();
};

} // namespace bankslips
