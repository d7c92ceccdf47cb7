#pragma once
// The field map of an outside slip-registration service that takes its slips as JSON: which
// dataset column feeds which field of the service's slip, print, beneficiary, account and
// agreement records, and of which JSON type each field is. Nothing in the library reads it; it is
// there for a client of the service.
#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

namespace bankslips {

/// The JSON type of a field, numbered from 0.
enum class TJSONTipoCampo : std::uint8_t { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

/// One field of the service: the dataset column that feeds it, its name in the service's record and
/// its JSON type.
class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(QString ANomeColunaDataSet, QString ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon);

    const QString& NomeColunaDataSet() const { return m_nomeColunaDataSet; }
    void SetNomeColunaDataSet(const QString& Value);
    const QString& NomeColunaAPI() const { return m_nomeColunaAPI; }
    void SetNomeColunaAPI(const QString& Value);
    TJSONTipoCampo TipoDoCampoJSON() const { return m_tipoDoCampoJSON; }
    void SetTipoDoCampoJSON(TJSONTipoCampo Value);

private:
    QString m_nomeColunaDataSet;
    QString m_nomeColunaAPI;
    TJSONTipoCampo m_tipoDoCampoJSON;
};

/// Text keys, each carrying one mapping the list owns; insertion order, duplicate and empty keys
/// kept as added.
class FieldList {
public:
    void add(QString key, std::unique_ptr<TDeDadosParaJSON> mapping);
    int count() const { return static_cast<int>(m_entries.size()); }
    /// The key at `index` (0-based, below count()).
    const QString& key(int index) const { return m_entries.at(static_cast<size_t>(index)).key; }
    /// The mapping at `index` (0-based, below count()).
    const TDeDadosParaJSON& mapping(int index) const { return *m_entries.at(static_cast<size_t>(index)).mapping; }

private:
    struct Entry {
        QString key;
        std::unique_ptr<TDeDadosParaJSON> mapping;
    };
    std::vector<Entry> m_entries;
};

/// The five lists, null before the library's start-up and after its unloading; read-only between.
/// Slip fields, keyed by dataset column (empty where the field has no column).
const FieldList* ListaCamposTitulo();
/// The print type, keyed by dataset column.
const FieldList* ListaCamposImpressao();
/// Beneficiary fields, keyed by the service's field name; the mappings are blank.
const FieldList* ListaCamposCedente();
/// Account fields, keyed by the service's field name; the mappings are blank.
const FieldList* ListaCamposConta();
/// Agreement fields, keyed by the service's field name; the mappings are blank.
const FieldList* ListaCamposConvenio();

/// Fills the five lists in their order, each created just before its entries; a list that already
/// exists is left as it is. True when it created any list (its caller then frees them at unloading).
/// Called by the library's start-up on the loading thread.
bool fillFieldLists();
/// Frees the lists in their creation order; a list that does not exist is skipped.
void freeFieldLists();

} // namespace bankslips
