#pragma once
// Placeholder until the table store lands.
namespace zelvo {
class TableStore {};
}  // namespace zelvo
