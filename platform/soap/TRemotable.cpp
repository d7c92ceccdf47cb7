/*
 * Frees what a data object owns by walking its class metadata. Lists of objects go in a first pass
 * and single members in a second, so nested objects, dates and decimals still exist while list
 * items are destroyed. A repeated call finds null slots and empty lists and frees nothing more.
 */
#include "platform/soap/TRemotable.h"

#include "platform/soap/TXSDateTime.h"
#include "platform/soap/TXSDecimal.h"

namespace soap {

void releaseMembers(TRemotable& object, const ClassInfo& info)
{
    for (int i = 0; i < info.memberCount; ++i) {
        const MemberInfo& m = info.members[i];
        // The kind test must come first: only for a list does m.type point at the head of a
        // ListInfo, which makes the cast valid.
        if (m.kind != Kind::List || reinterpret_cast<const ListInfo*>(m.type)->itemKind != Kind::Object)
            continue;
        auto& items = static_cast<ObjectListSlot*>(info.field(object, i).value)->items;
        for (auto& item : items) {
            std::unique_ptr<TRemotable> held = std::move(item); // slot empty before the item goes
            held.reset();
        }
        items.clear();
    }
    for (int i = 0; i < info.memberCount; ++i) {
        const MemberInfo& m = info.members[i];
        void* value = info.field(object, i).value;
        if (m.kind == Kind::Object) {
            std::unique_ptr<TRemotable> held = std::move(static_cast<ObjectSlot*>(value)->object);
            held.reset();
        } else if (m.kind == Kind::DateTime) {
            static_cast<std::unique_ptr<TXSDateTime>*>(value)->reset();
        } else if (m.kind == Kind::Decimal) {
            static_cast<std::unique_ptr<TXSDecimal>*>(value)->reset();
        }
    }
}

} // namespace soap
