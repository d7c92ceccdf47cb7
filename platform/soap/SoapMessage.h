#pragma once
// Writing and reading SOAP 1.1 messages by the registrations: document/literal (wrapped) and
// rpc/encoded, headers and Faults, UTF-8 or ISO-8859-1. Values travel in the form a member holds
// them (see TypeInfo.h's Kind), except that an object, date or decimal argument is passed as the
// object itself (`const TRemotable*`, `const TXSDateTime*`, `const TXSDecimal*`).
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/soap/InvRegistry.h"
#include "platform/soap/TRemotable.h"

namespace soap {

/// XML namespaces of SOAP 1.1.
inline constexpr const char* envelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* encodingNamespace = "http://schemas.xmlsoap.org/soap/encoding/";

struct WriteOptions {
    /// Credentials (members and parameters marked secret) written as "****": for dumps only.
    bool maskSecrets = false;
};

/// Bounds on an answer, which is outside input.
struct ReadLimits {
    std::size_t maxBytes = 32u << 20;
    int maxDepth = 64; ///< nested objects, lists and SOAP-ENC arrays
    /// The values one answer may build, as a multiple of what reading each of its elements once
    /// builds: a multi-reference is read again at every reference to it.
    std::size_t maxReadFactor = 8;
    /// Whatever the answer's size, no more than this beyond reading each element once.
    std::size_t maxExtraReads = 1u << 18;
    /// Whatever the answer's size, at least this beyond reading each element once (when the
    /// factor allows any extra): a small answer whose few loads share one vehicle reads it at
    /// every load, many times its own size, and stays far below what a fan-out builds.
    std::size_t minExtraReads = 1u << 16;
};

/// A request: one value per parameter of the operation, in order. A var parameter's value is
/// written; an out parameter's is not (null). A null value writes the part as nil.
std::string writeRequest(const InterfaceRegistration& iface, const OperationInfo& op,
                         const std::vector<const void*>& args, const std::vector<const TSOAPHeader*>& headers = {},
                         const WriteOptions& options = {});

/// An answer as a peer writes it: the result (null: none or nil), then one value per parameter
/// (only var and out parameters are written).
std::string writeAnswer(const InterfaceRegistration& iface, const OperationInfo& op, const void* result,
                        const std::vector<const void*>& args, const std::vector<const TSOAPHeader*>& headers = {});

/// A Fault message.
std::string writeFault(const std::string& code, const std::string& text, const std::string& detail = {});

/// Where an answer's values go: the result's storage, and per parameter the storage of the var
/// and out ones (others null). Objects go into ObjectSlot / ObjectListSlot storage.
struct AnswerSlots {
    void* result = nullptr;
    bool* resultPresent = nullptr; ///< set when the result came (a nil scalar does not count)
    std::vector<void*> params;
    std::vector<std::unique_ptr<TSOAPHeader>>* headers = nullptr;
};

/// Reads an answer into new objects that the slots' owner then owns. A Fault raises soap::Fault;
/// anything malformed, hostile or out of range raises soap::Error naming the element.
void readAnswer(const std::string& body, const InterfaceRegistration& iface, const OperationInfo& op,
                AnswerSlots& slots, const ReadLimits& limits = {});

/// Reads a plain XML document whose root element is one value (the answer of a plain HTTP
/// binding) into member-form storage, as readAnswer reads a result; false when the root is a nil
/// scalar.
bool readValue(const std::string& xml, Kind kind, const TypeInfo* type, void* storage, const ReadLimits& limits = {});

/// One data object as a document of its own (its XML name in its namespace, document form).
std::string writeObject(const TRemotable& object, const WriteOptions& options = {});
/// Reads such a document into a new object of `cls` (or of the registered class its xsi:type names).
std::unique_ptr<TRemotable> readObject(const std::string& xml, const ClassInfo& cls, const ReadLimits& limits = {});

} // namespace soap
