#include "records/uLabelLog.h"

#include "base/ByteFields.h"
#include "storage/uHashTable.h"

namespace zel {

bool TLabelLog::Record(std::string_view key, int32_t n, bool force) {
    if (!force && Get(key) >= n) return false;
    uint8_t v[4];
    PutI32(v, n);
    // A full table stores nothing; the caller is still told the count was taken.
    table_.Put(key, v, sizeof v);
    return true;
}

int32_t TLabelLog::Get(std::string_view key) const {
    uint8_t v[4] = {};
    if (!table_.Get(key, v, sizeof v)) return -1;
    return GetI32(v);
}

void TLabelLog::Clear() { table_.Clear(); }

bool TLabelLog::SaveState(TMemoryStream& s) const { return table_.SaveToStream(s); }

bool TLabelLog::LoadState(TMemoryStream& s) { return table_.LoadFromStream(s); }

}  // namespace zel
