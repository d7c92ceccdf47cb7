#pragma once
// The demo database: a fresh folder with the schemas and a small, realistic data set.
#include <string>

#include <QString>

struct sqlite3;

namespace erpdb {

struct DemoOptions {
    /// Password of the application role KAVRO_USER (a setting of the installation; empty: none).
    std::string rolePassword;
};

/// Creates a database folder (createDatabase) and fills it with the demo data: three companies
/// (two sharing a tax-number root), users with their permission flags. All of it is built in a
/// temporary folder beside `folder` and moved in once whole, so a failure leaves nothing behind.
/// Refuses a folder that holds a database or part of one, and a path that cannot be a database
/// folder (inspectFolder). Throws SqlError.
void createDemoDatabase(const QString& folder, const DemoOptions& options = {});

/// Fills an open, empty database with the demo data (also used on in-memory databases).
void fillDemoData(sqlite3* handle, const DemoOptions& options = {});

/// Adds the apportionment's demo month to the demo data: company 1 and its branch in March 2024
/// (open, every event kind to compute) and February 2024 computed, sent and authorized. The
/// certificate named for company 1 is a file under `folder`, supplied by the deployer.
void fillDemoMonth(sqlite3* handle, const QString& folder);

/// The CPF "NNN.NNN.NNN-DD" for its 9 digits, with its check digits.
std::string cpfWithCheckDigits(const std::string& nineDigits);

/// The CNPJ "NN.NNN.NNN/NNNN-DD" for the 12 digits of root and branch, with its check digits.
std::string cnpjWithCheckDigits(const std::string& twelveDigits);

} // namespace erpdb
