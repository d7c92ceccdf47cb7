// The slip form of bank 104: its mark, the typeable line in the payer receipt's header, its contacts.
#include "bankslips/forms/TBoleto104.h"

#include "bankslips/forms/SlipLayouts_p.h"

namespace bankslips {

TBoleto104::TBoleto104() : SlipForm(layouts::comMarcas<layouts::TBoleto104>())
{
    connectBandDetalheBeforePrint();
    // Kept from the bank's layout, never printed.
    control(QStringLiteral("imgNomeBancox3")).Enabled = false;
}

} // namespace bankslips
