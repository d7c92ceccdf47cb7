#pragma once
// What the writer and the reader share: libxml2 handles and the XML names of the built-in kinds.
#include <memory>
#include <string>

#include <libxml/tree.h>

#include "platform/soap/InvRegistry.h"
#include "platform/soap/RemClassRegistry.h"
#include "platform/soap/TypeInfo.h"

namespace soap::detail {

struct DocDeleter {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

/// Namespace and XML name a value of this kind and type is registered under.
const TypeRegistration& typeRegistration(Kind kind, const TypeInfo* type);
/// The scalar info of a built-in kind.
const ScalarInfo* scalarOf(Kind kind);
/// The registered namespace that qualifies a part's content, and its item name.
struct PartInfo {
    const char* name;
    Kind kind;
    const TypeInfo* type;
    Marks marks; ///< the registered marks (param/return info), plus secret
    std::string contentNamespace; ///< registered Namespace (empty: from the type's registration)
    std::string itemName; ///< registered ArrayItemName
};
PartInfo paramPart(const InterfaceRegistration& iface, const OperationInfo& op, int index);
PartInfo resultPart(const InterfaceRegistration& iface, const OperationInfo& op);
/// The return element's name: the registered one, else "<op>Result" (document) or "return".
std::string returnName(const InterfaceRegistration& iface, const OperationInfo& op);

} // namespace soap::detail
