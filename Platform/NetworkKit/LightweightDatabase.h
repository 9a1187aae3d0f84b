#pragma once
// The master server's tables as messages of our own between a client plugin
// and whatever serves them: query a table, update (or add) a row, remove a
// row; the server answers a query with 78 and the whole table, or 79 for an
// unknown table and 80 for a wrong password. Tables hold numeric, text and
// byte-array cells.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/NetworkKit/RakPeerInterface.h"

namespace RakNet
{
enum DatabaseMessageID : uint8_t
{
    ID_DATABASE_QUERY_REQUEST = 75,
    ID_DATABASE_UPDATE_ROW = 76,
    ID_DATABASE_REMOVE_ROW = 77,
};

enum DatabaseCellType : uint8_t
{
    kNumericCell = 0,
    kStringCell = 1,
    kBinaryCell = 2,
};

struct DatabaseCell
{
    bool isEmpty = true;
    double number = 0.0;
    std::string text;  // the bytes of a string or binary cell
};

struct DatabaseColumn
{
    std::string name;  // at most 64 bytes
    DatabaseCellType type = kNumericCell;
};

struct DatabaseRow
{
    uint32_t rowID = 0;
    std::vector<DatabaseCell> cells;  // one per column
};

struct DatabaseTable
{
    std::vector<DatabaseColumn> columns;
    std::vector<DatabaseRow> rows;
};

// One cell of a row update: its column, type and value.
struct DatabaseCellUpdate
{
    std::string columnName;
    DatabaseCellType type = kNumericCell;
    DatabaseCell value;
};

constexpr size_t kMaxDatabaseColumnName = 64;
constexpr uint32_t kNewDatabaseRow = 0xFFFFFFFFu;

class LightweightDatabaseClient : public PluginInterface
{
public:
    bool QueryTable(const char* tableName, const char* password, const SystemAddress& server);
    bool UpdateRow(const char* tableName, const char* password, uint32_t rowID, const std::vector<DatabaseCellUpdate>& cells,
                   const SystemAddress& server);
    bool RemoveRow(const char* tableName, const char* password, uint32_t rowID, const SystemAddress& server);
};

// The request and reply bodies, for both ends.
void WriteDatabaseRequest(BitStream& out, uint8_t id, const char* tableName, const char* password);
void WriteDatabaseCell(BitStream& out, DatabaseCellType type, const DatabaseCell& cell);
bool ReadDatabaseCell(BitStream& in, DatabaseCellType type, DatabaseCell& cell);
// Reply 78 after its id: the table. Counts are bounded by the bits left,
// and the memory the table takes by DatabaseDecodeBudget of the bytes left
// (a table beyond it is refused), so a table costs memory in proportion to
// its size.
void SerializeDatabaseTable(BitStream& out, const DatabaseTable& table);
bool DeserializeDatabaseTable(BitStream& in, DatabaseTable& table);
constexpr uint64_t kDecodedBytesPerInputByte = 8;
constexpr uint64_t kDecodedBytesSlack = 64 * 1024;
uint64_t DatabaseDecodeBudget(uint64_t inputBytes);
} // namespace RakNet
