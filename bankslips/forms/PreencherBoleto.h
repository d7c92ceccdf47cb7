#pragma once
// The fillers of the slip forms: every text, mark, instruction line, the typeable line and the
// barcode of one slip written into a freshly created form.
#include "platform/core/FormatSettings.h"

namespace bankslips {

class TqxTitulo;
class TBoleto;
class TBoleto021;
class TBoleto104;
class TBoletoSemRegistro;

/// Fills the general form (any bank; the form of the pictures for every bank). Before the form is
/// touched: passes on what the barcode throws (a blank our-number or one with a letter among
/// them, named with the bank), then throws core::Error "Nosso Número em branco ou Inválido
/// (<NossoNumero>)!" on a zero our-number and the conversion error on one that is not a number,
/// and passes on what the bank's display-text hook throws. Amounts and dates take `fs`; the
/// processing date is today on the slip's clock.
void PreencherBoleto(TqxTitulo& ATitulo, TBoleto& AForm,
                     const core::FormatSettings& fs = core::FormatSettings::brazil());
/// Fills bank 021's form: as the general one with its mark and the ASBACE key in three sections.
void PreencherBoleto021(TqxTitulo& ATitulo, TBoleto021& AForm,
                        const core::FormatSettings& fs = core::FormatSettings::brazil());
/// Fills bank 104's form: its captions, contacts and the typeable line in the payer receipt.
void PreencherBoleto104(TqxTitulo& ATitulo, TBoleto104& AForm,
                        const core::FormatSettings& fs = core::FormatSettings::brazil());
/// Fills the form of bank 399's unregistered collection.
void PreencherBoletoSemRegistro(TqxTitulo& ATitulo, TBoletoSemRegistro& AForm,
                                const core::FormatSettings& fs = core::FormatSettings::brazil());

} // namespace bankslips
