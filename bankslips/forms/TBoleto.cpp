// The general slip form: every bank but 021, 104 and 399 without registered collection.
#include "bankslips/forms/TBoleto.h"

#include "bankslips/forms/SlipLayouts_p.h"

namespace bankslips {

TBoleto::TBoleto() : SlipForm(layouts::comMarcas<layouts::TBoleto>()) { connectBandDetalheBeforePrint(); }

} // namespace bankslips
