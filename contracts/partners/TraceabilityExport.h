#pragma once
// The texts of the meat-traceability export: its queries over the ERP database, held for the
// export, which runs outside the library. Every value is a named bind parameter. The settings
// query reads the service password (SENHA): whoever runs it never logs or shows that row.
#include <string>

namespace TraceabilityExport {

/// A company's traceability settings: switch, host, address, user, password, recipient and the
/// automatic text. Binds :codigo_empresa.
extern const std::string companySettings;
/// The loading days of a shipment. Binds :codigo_empresa, :numero_romaneio.
extern const std::string shipmentDates;
/// The shipment's orders whose customers have traceability enabled. Binds :codigo_empresa,
/// :numero_romaneio.
extern const std::string shipmentOrders;
/// The boxes of an order with their deboning and slaughter data. Binds :codigo_empresa,
/// :numero_pedido.
extern const std::string orderBoxes;
/// A slaughter lot's carcasses with its plant and farm. Binds :id_lote_abate.
extern const std::string slaughterLots;
/// The slaughter date and inspection number of a box's raw material. Binds :id_caixa.
extern const std::string boxRawMaterial;
/// How many slaughter lots a plant has in a period. Binds :codigo_planta, :data_inicio,
/// :data_fim.
extern const std::string slaughterCount;
/// The database links of the plants the shipment's boxes come from. Binds :codigo_empresa,
/// :numero_romaneio.
extern const std::string plantLinks;
/// Empty.
extern const std::string emptyText;
/// The export's working text; starts empty.
extern std::string workText;

} // namespace TraceabilityExport
