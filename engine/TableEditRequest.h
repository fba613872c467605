#pragma once
// The fields through which an opener hands a table to the next table editor it builds.
// The opener fills them just before it constructs the editor; the editor reads them in its
// constructor. GUI thread only.
#include <cstdint>

namespace zelvo {

class Table;
class AReceiveParameter;

struct TableEditRequest {
    int32_t StoreIndex = 0;                        // index into the table store; used when Table is null
    zelvo::Table* Table = nullptr;                 // the table to edit; wins over StoreIndex
    int32_t RemoteLayout = 0;                      // 1 while a real-time control editor is built
    int32_t FloatDisplay = 0;                      // 1: rows show true values with three decimals
    int32_t Direction = 0;                         // 0 an index gives a value, 1 a value gives an index
    int32_t AllowSwitch = 0;                       // one-shot: the next editor keeps "Switch Conversion Mode"
    AReceiveParameter* RemoteParameter = nullptr;  // for the real-time control editors only
};

}  // namespace zelvo
