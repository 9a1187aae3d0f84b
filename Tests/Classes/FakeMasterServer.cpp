// A master server and a connection tester for tests, over the networking
// kit, on 127.0.0.1:
//   fake_master_server SECONDS
// It prints "port N" and "tester port N" (the ports the kernel gave it).
// The tester answers a public address test (253, the port to reach) by
// connecting back from its own port to that port of the asking address, and
// closes that connection once it stands (254 instead when it cannot be
// made); it answers a NAT type detection (107) with a port-restricted cone
// (108, 3), as though it saw this system's replies from one port only. The
// master keeps the rows hosts
// register (answering each new row with its identifier, message 200) and
// answers a query with the rows of that table: four columns of its own,
// the eight a host sends, and the host's GUID. A row without addresses gets
// the address it came from, as a master server that sees its hosts does.
// It ends after answering both a host-list query and a NAT type detection
// (and a short while to deliver them) or after SECONDS.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Platform/NetworkKit/EnetPeer.h"
#include "Platform/NetworkKit/LightweightDatabase.h"
#include "Platform/NetworkKit/StringCompressor.h"

using namespace RakNet;

namespace
{
constexpr size_t kOwnColumns = 4;
constexpr size_t kIPColumn = kOwnColumns + 5;

struct Host
{
    uint32_t id = 0;
    SystemAddress from;
    std::vector<DatabaseCellUpdate> cells;
};

bool ReadText(BitStream& in, std::string& text)
{
    std::vector<char> buffer(kStringCompressorLimit);
    if (!StringCompressor::Instance()->DecodeString(buffer.data(), kStringCompressorLimit, &in))
        return false;
    text = buffer.data();
    return true;
}

bool ReadHeader(BitStream& in, std::string& table)
{
    std::string password;
    in.IgnoreBits(8);
    return ReadText(in, table) && ReadText(in, password);
}

bool ReadUpdate(BitStream& in, uint32_t& row, std::vector<DatabaseCellUpdate>& cells)
{
    uint8_t count = 0;
    if (!in.Read(row) || !in.Read(count))
        return false;
    cells.resize(count);
    for (DatabaseCellUpdate& cell : cells)
    {
        uint8_t type = 0;
        if (!ReadText(in, cell.columnName) || !in.Read(type) || type > kBinaryCell)
            return false;
        cell.type = DatabaseCellType(type);
        if (!ReadDatabaseCell(in, cell.type, cell.value))
            return false;
    }
    return true;
}

void Reply(EnetPeer& peer, const BitStream& stream, const SystemAddress& to)
{
    peer.Send(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
    peer.Flush();
}

DatabaseTable TableOf(const std::vector<Host>& hosts)
{
    DatabaseTable table;
    for (const char* name : {"__SystemAddress", "__LastPing", "__RowID", "__Updated"})
        table.columns.push_back({name, kNumericCell});
    const std::vector<DatabaseCellUpdate>& first = hosts.front().cells;
    for (const DatabaseCellUpdate& cell : first)
        table.columns.push_back({cell.columnName, cell.type});
    table.columns.push_back({"GUID", kStringCell});
    for (const Host& host : hosts)
    {
        DatabaseRow row;
        row.rowID = host.id;
        row.cells.resize(table.columns.size());
        for (size_t i = 0; i < kOwnColumns; ++i)
        {
            row.cells[i].isEmpty = false;
            row.cells[i].number = double(host.id);
        }
        for (size_t i = 0; i < host.cells.size() && i < first.size(); ++i)
            row.cells[kOwnColumns + i] = host.cells[i].value;
        DatabaseCell& ip = row.cells[kIPColumn];
        if (ip.isEmpty || ip.text.empty())
        {
            ip.isEmpty = false;
            ip.text = host.from.ToString(false);
            ip.text.resize(16, '\0');
        }
        row.cells.back().isEmpty = false;
        row.cells.back().text = host.from.ToString();
        table.rows.push_back(row);
    }
    return table;
}
} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
    EnetPeer peer;
    if (seconds <= 0 || !peer.Startup(8, 0, "127.0.0.1"))
    {
        std::fprintf(stderr, "usage: fake_master_server SECONDS (and a free port on 127.0.0.1)\n");
        return 2;
    }
    EnetPeer tester;
    if (!tester.Startup(8, 0, "127.0.0.1"))
    {
        std::fprintf(stderr, "fake_master_server: no port for the tester\n");
        return 2;
    }
    std::printf("port %u\n", unsigned(peer.GetInternalID().port));
    std::printf("tester port %u\n", unsigned(tester.GetInternalID().port));
    std::fflush(stdout);
    std::map<std::string, std::vector<Host>> tables;
    uint32_t nextID = 1;
    const auto start = std::chrono::steady_clock::now();
    auto end = start + std::chrono::seconds(seconds);
    bool answered = false;
    bool natAnswered = false;
    // The connect-back of a public address test and whom to tell when it fails.
    SystemAddress connectBack = UNASSIGNED_SYSTEM_ADDRESS;
    SystemAddress asker = UNASSIGNED_SYSTEM_ADDRESS;
    auto endSoon = [&] {
        if (answered && natAnswered)
            end = std::min(end, std::chrono::steady_clock::now() + std::chrono::seconds(1));
    };
    while (std::chrono::steady_clock::now() < end)
    {
        while (Packet* packet = peer.ReceiveIgnoreRPC())
        {
            BitStream in(packet->data, packet->length, false);
            std::string table;
            const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
            const std::string from = packet->systemAddress.ToString();
            if (id == ID_DATABASE_UPDATE_ROW && ReadHeader(in, table))
            {
                uint32_t row = 0;
                std::vector<DatabaseCellUpdate> cells;
                if (!ReadUpdate(in, row, cells) || cells.size() != 8)
                    std::printf("malformed row update from %s\n", from.c_str());
                else
                {
                    std::vector<Host>& hosts = tables[table];
                    Host* host = nullptr;
                    for (Host& known : hosts)
                        if (known.id == row)
                            host = &known;
                    if (host == nullptr)
                    {
                        hosts.push_back({nextID++, packet->systemAddress, {}});
                        host = &hosts.back();
                        BitStream identifier;
                        identifier.Write(uint8_t(200));
                        identifier.Write(host->id);
                        Reply(peer, identifier, packet->systemAddress);
                    }
                    host->cells = cells;
                    std::printf("row %u of '%s' from %s\n", unsigned(host->id), table.c_str(), from.c_str());
                }
            }
            else if (id == ID_DATABASE_QUERY_REQUEST && ReadHeader(in, table))
            {
                BitStream reply;
                const auto found = tables.find(table);
                if (found == tables.end() || found->second.empty())
                    reply.Write(uint8_t(ID_DATABASE_UNKNOWN_TABLE));
                else
                {
                    reply.Write(uint8_t(ID_DATABASE_QUERY_REPLY));
                    SerializeDatabaseTable(reply, TableOf(found->second));
                }
                Reply(peer, reply, packet->systemAddress);
                std::printf("answered a query for '%s' from %s\n", table.c_str(), from.c_str());
                answered = true;
                endSoon();
            }
            else
                std::printf("message %u from %s\n", unsigned(id), from.c_str());
            std::fflush(stdout);
            peer.DeallocatePacket(packet);
        }
        while (Packet* packet = tester.ReceiveIgnoreRPC())
        {
            const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
            std::printf("tester got message %u from %s\n", unsigned(id), packet->systemAddress.ToString().c_str());
            BitStream in(packet->data, packet->length, false);
            in.IgnoreBits(8);
            int32_t port = 0;
            if (id == 253 && in.Read(port) && port > 0 && port <= 65535)
            {
                connectBack = packet->systemAddress;
                connectBack.port = uint16_t(port);
                asker = packet->systemAddress;
                if (!tester.Connect(connectBack.ToString(false).c_str(), connectBack.port, nullptr, 0, 0, 4, 500, 0))
                    connectBack = UNASSIGNED_SYSTEM_ADDRESS;
            }
            if (id == 253 && connectBack == UNASSIGNED_SYSTEM_ADDRESS)
            {
                BitStream answer;
                answer.Write(uint8_t(254));
                Reply(tester, answer, packet->systemAddress);
            }
            else if (id == ID_CONNECTION_REQUEST_ACCEPTED && packet->systemAddress == connectBack)
            {
                std::printf("tester connected back to %s\n", connectBack.ToString().c_str());
                tester.CloseConnection(connectBack, true, 0, LOW_PRIORITY);
                connectBack = UNASSIGNED_SYSTEM_ADDRESS;
            }
            else if (id == ID_CONNECTION_ATTEMPT_FAILED && packet->systemAddress == connectBack)
            {
                BitStream answer;
                answer.Write(uint8_t(254));
                Reply(tester, answer, asker);
                connectBack = UNASSIGNED_SYSTEM_ADDRESS;
            }
            else if (id == ID_NAT_TYPE_DETECTION_REQUEST)
            {
                const uint8_t portRestrictedCone = 3;
                BitStream answer;
                answer.Write(uint8_t(ID_NAT_TYPE_DETECTION_RESULT));
                answer.Write(portRestrictedCone);
                Reply(tester, answer, packet->systemAddress);
                natAnswered = true;
                endSoon();
            }
            std::fflush(stdout);
            tester.DeallocatePacket(packet);
        }
        RakSleep(5);
    }
    tester.Shutdown(100, 0, 0);
    peer.Shutdown(100, 0, 0);
    return answered && natAnswered ? 0 : 1;
}
