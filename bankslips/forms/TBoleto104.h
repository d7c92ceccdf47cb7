#pragma once
// The slip form of bank 104: its mark, the typeable line in the payer receipt's header, its contacts.
#include "bankslips/forms/SlipForm.h"

namespace bankslips {

class TBoleto104 : public SlipForm {
public:
    TBoleto104();
};

} // namespace bankslips
