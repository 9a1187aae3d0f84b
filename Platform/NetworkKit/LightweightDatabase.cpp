/*
 * Carries database requests and whole tables through a BitStream, and sends the client's requests
 * through the peer the plugin is attached to. Each request opens with the same id, table name and
 * password, to which an update or removal adds its row data. A cell does not carry its own type,
 * so both ends must know it beforehand: a table gives it once per column, an update just before
 * each cell. Reading a table holds its counts against the bits left, and the room they call for
 * against a budget, before making that room.
 */
#include "Platform/NetworkKit/LightweightDatabase.h"

#include <algorithm>

#include "Platform/NetworkKit/StringCompressor.h"

namespace RakNet
{
namespace
{
constexpr int kDatabaseTextLimit = kStringCompressorLimit;
// Bits the smallest column and the smallest row take, to bound their counts.
constexpr uint32_t kMinColumnBits = 16 + 8;
// This is the row ID alone; DeserializeDatabaseTable adds one bit per column to it.
constexpr uint32_t kMinRowBits = 32;

void WriteText(BitStream& out, const std::string& text, size_t limit)
{
    // The compressor's limit includes a terminator, hence the minus one. It also takes a C string,
    // so text ends at its first zero byte.
    const std::string cut = text.substr(0, std::min(limit, size_t(kDatabaseTextLimit - 1)));
    StringCompressor::Instance()->EncodeString(cut.c_str(), kDatabaseTextLimit, &out);
}

bool ReadText(BitStream& in, std::string& text)
{
    // The buffer has room for the terminator DecodeString adds. When decoding fails, the caller's
    // text is left as it was.
    std::vector<char> buffer(kDatabaseTextLimit);
    if (!StringCompressor::Instance()->DecodeString(buffer.data(), kDatabaseTextLimit, &in))
        return false;
    text = buffer.data();
    return true;
}

bool SendRequest(PluginInterface& plugin, const BitStream& request, const SystemAddress& server)
{
    RakPeerInterface* peer = plugin.GetPeer();
    return peer != nullptr && peer->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false);
}
} // namespace

void WriteDatabaseRequest(BitStream& out, uint8_t id, const char* tableName, const char* password)
{
    out.Write(id);
    // A null name or password is written as an empty string, so both fields are present and what
    // follows keeps its place.
    WriteText(out, tableName != nullptr ? tableName : "", kDatabaseTextLimit);
    WriteText(out, password != nullptr ? password : "", kMaxIncomingPasswordLength);
}

void WriteDatabaseCell(BitStream& out, DatabaseCellType type, const DatabaseCell& cell)
{
    out.Write(cell.isEmpty);
    // Nothing follows the flag of an empty cell. ReadDatabaseCell returns at the same point, or it
    // would take the next cell's bits for a value.
    if (cell.isEmpty)
        return;
    if (type == kNumericCell)
        out.Write(cell.number);
    else if (type == kStringCell)
        WriteText(out, cell.text, kDatabaseTextLimit);
    else
    {
        // Binary cells may hold zero bytes, where the string form would stop, so they go as a
        // 32-bit length and raw bytes.
        out.Write(uint32_t(cell.text.size()));
        out.WriteBytes(cell.text.data(), uint32_t(cell.text.size()));
    }
}

bool ReadDatabaseCell(BitStream& in, DatabaseCellType type, DatabaseCell& cell)
{
    // Starting from a fresh cell keeps a reused one from holding on to its old number or text.
    cell = DatabaseCell();
    if (!in.Read(cell.isEmpty))
        return false;
    if (cell.isEmpty)
        return true;
    if (type == kNumericCell)
        return in.Read(cell.number);
    if (type == kStringCell)
        return ReadText(in, cell.text);
    uint32_t length = 0;
    // The product is taken in 64 bits: a length of 0x20000000 times 8 would wrap to 0 in 32 bits
    // and pass. The check comes before the resize, so a false length cannot claim memory.
    if (!in.Read(length) || uint64_t(length) * 8 > in.GetNumberOfUnreadBits())
        return false;
    cell.text.resize(length);
    return in.ReadBytes(cell.text.data(), length);
}

void SerializeDatabaseTable(BitStream& out, const DatabaseTable& table)
{
    // The count has 16 bits, and both column loops below stop at the same 65535, so the columns
    // and cells written match it.
    out.Write(uint16_t(std::min<size_t>(table.columns.size(), 0xFFFF)));
    for (size_t c = 0; c < table.columns.size() && c < 0xFFFF; ++c)
    {
        WriteText(out, table.columns[c].name, kMaxDatabaseColumnName);
        out.Write(uint8_t(table.columns[c].type));
    }
    out.Write(uint32_t(table.rows.size()));
    for (const DatabaseRow& row : table.rows)
    {
        out.Write(row.rowID);
        // A short row is filled up with empty cells and surplus cells are dropped, because the
        // reader expects exactly one cell per column.
        for (size_t c = 0; c < table.columns.size() && c < 0xFFFF; ++c)
            WriteDatabaseCell(out, table.columns[c].type, c < row.cells.size() ? row.cells[c] : DatabaseCell());
    }
}

uint64_t DatabaseDecodeBudget(uint64_t inputBytes)
{
    // For 100 input bytes this gives 8 * 100 + 65536 = 66336. The fixed part lets small tables
    // through, whose structures far outweigh their encoded form.
    return kDecodedBytesPerInputByte * inputBytes + kDecodedBytesSlack;
}

bool DeserializeDatabaseTable(BitStream& in, DatabaseTable& table)
{
    // The table is filled as it is read, so after a false return it may hold part of the data and
    // should be dropped.
    table = DatabaseTable();
    // An empty cell travels as one bit but costs a whole cell here: what a
    // table takes in memory is charged, before it is taken, against a
    // budget in proportion to its size.
    uint64_t budget = DatabaseDecodeBudget(in.GetNumberOfUnreadBits() / 8);
    const auto charge = [&budget](uint64_t bytes) {
        // Comparing before subtracting matters, as the unsigned budget would otherwise wrap to a
        // huge value.
        if (bytes > budget)
            return false;
        budget -= bytes;
        return true;
    };
    uint16_t columnCount = 0;
    // A column takes at least a 16-bit name length and an 8-bit type, so 3 columns need 72 bits
    // left.
    if (!in.Read(columnCount) || uint64_t(columnCount) * kMinColumnBits > in.GetNumberOfUnreadBits() ||
        !charge(uint64_t(columnCount) * sizeof(DatabaseColumn)))
        return false;
    table.columns.resize(columnCount);
    for (DatabaseColumn& column : table.columns)
    {
        uint8_t type = 0;
        // Types above kBinaryCell must stop here, because ReadDatabaseCell treats whatever is
        // neither numeric nor string as binary.
        if (!ReadText(in, column.name) || column.name.size() > kMaxDatabaseColumnName || !charge(column.name.size()) || !in.Read(type) ||
            type > kBinaryCell)
            return false;
        column.type = DatabaseCellType(type);
    }
    uint32_t rowCount = 0;
    // With 10 columns a row takes at least 42 bits, so 100 rows need 4200 bits left.
    const uint64_t rowBits = kMinRowBits + uint64_t(columnCount);  // at least an empty flag a cell
    if (!in.Read(rowCount) || uint64_t(rowCount) * rowBits > in.GetNumberOfUnreadBits() ||
        !charge(uint64_t(rowCount) * (sizeof(DatabaseRow) + uint64_t(columnCount) * sizeof(DatabaseCell))))
        return false;
    table.rows.resize(rowCount);
    for (DatabaseRow& row : table.rows)
    {
        if (!in.Read(row.rowID))
            return false;
        row.cells.resize(columnCount);
        // Text is charged after it is read, since its length is not known earlier; the bits left
        // already bound it.
        for (size_t c = 0; c < columnCount; ++c)
            if (!ReadDatabaseCell(in, table.columns[c].type, row.cells[c]) || !charge(row.cells[c].text.size()))
                return false;
    }
    // Bits after the last row are not looked at, and the stream stands just past the table.
    return true;
}

bool LightweightDatabaseClient::QueryTable(const char* tableName, const char* password, const SystemAddress& server)
{
    BitStream request;
    WriteDatabaseRequest(request, ID_DATABASE_QUERY_REQUEST, tableName, password);
    // True means only that the peer took the request; the table or a refusal arrives later as a
    // packet.
    return SendRequest(*this, request, server);
}

bool LightweightDatabaseClient::UpdateRow(const char* tableName, const char* password, uint32_t rowID,
                                          const std::vector<DatabaseCellUpdate>& cells, const SystemAddress& server)
{
    BitStream request;
    WriteDatabaseRequest(request, ID_DATABASE_UPDATE_ROW, tableName, password);
    request.Write(rowID);
    // The count is one byte and the loop keeps the same cap: of 300 cells, the first 255 are sent.
    request.Write(uint8_t(std::min<size_t>(cells.size(), 255)));
    for (size_t i = 0; i < cells.size() && i < 255; ++i)
    {
        WriteText(request, cells[i].columnName, kMaxDatabaseColumnName);
        // The type goes ahead of the value because the reader needs it to decode the cell.
        request.Write(uint8_t(cells[i].type));
        WriteDatabaseCell(request, cells[i].type, cells[i].value);
    }
    return SendRequest(*this, request, server);
}

bool LightweightDatabaseClient::RemoveRow(const char* tableName, const char* password, uint32_t rowID, const SystemAddress& server)
{
    BitStream request;
    WriteDatabaseRequest(request, ID_DATABASE_REMOVE_ROW, tableName, password);
    request.Write(rowID);
    return SendRequest(*this, request, server);
}
} // namespace RakNet
