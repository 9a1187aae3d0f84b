// The networking kit: the bit stream's bit and byte order and its failing
// reads, the string codec, RPC packets and their relay form, and the ENet
// peer's handshake on 127.0.0.1 (password, free slots, GUIDs, observed
// address, timeouts, disconnect notices).
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/EnetPeer.h"
#include "Platform/NetworkKit/Handshake.h"
#include "Platform/NetworkKit/LightweightDatabase.h"
#include "Platform/NetworkKit/NatPunchthroughClient.h"
#include "Platform/NetworkKit/StringCompressor.h"
#include "Tests/Platform/NetworkKit/FakePeer.h"

using namespace RakNet;

namespace
{
// Copies the used bytes out so that streams can be compared as vectors. A partly filled last byte
// counts as a whole one: 52 bits give 7 bytes.
std::vector<uint8_t> StreamBytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// Services every peer until the predicate holds or 5 seconds pass; returns
// the packets each peer produced, ids only.
template<class Done>
bool Pump(std::vector<EnetPeer*> peers, std::vector<std::vector<uint8_t>>& ids, Done done)
{
    // Keeps what ids already holds, so a second call on the same vector adds to the earlier ids;
    // callers clear it when they wait for something new. It must also come before done runs,
    // because the predicates index ids by peer position.
    ids.resize(peers.size());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end)
    {
        // Each round drains every peer before the predicate is asked. A handshake needs both of
        // its ends in peers, since ENet moves data only in calls on the host.
        for (size_t i = 0; i < peers.size(); ++i)
            while (Packet* packet = peers[i]->Receive())
            {
                // The id is taken before the packet is given back, as its data goes with it.
                ids[i].push_back(packet->data[0]);
                peers[i]->DeallocatePacket(packet);
            }
        if (done())
            return true;
        RakSleep(1);
    }
    return false;
}

// A bare ENet client host (not our protocol) connecting to the port on
// 127.0.0.1; the connecting peer in peer.
ENetHost* BareClient(uint16_t port, ENetPeer*& peer)
{
    // One outgoing peer, two channels and no bandwidth limits; the null address means that the
    // host takes no incoming connections.
    ENetHost* bare = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    // This is null when either step failed, so callers need to test only peer. The connect is
    // merely started here and completes while the caller services the host; destroying the host
    // also frees the peer.
    peer = bare != nullptr ? enet_host_connect(bare, &address, 2, 0) : nullptr;
    return bare;
}

bool Has(const std::vector<uint8_t>& ids, uint8_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

TEST(BitStreamTest, BitsFillEachByteFromTheTopAndIntegersAreBigEndian)
{
    BitStream stream;
    stream.Write1();
    stream.Write0();
    stream.Write1();
    stream.Write(uint16_t(0x1234));
    stream.Write(int32_t(-2));
    stream.Write(true);
    // 3 + 16 + 32 + 1 = 52 bits: a bool takes a single bit and no field is padded to a byte.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 3u + 16u + 32u + 1u);
    // 101 then 0x1234 from bit 4 of the first byte onwards.
    const std::vector<uint8_t> expected = {0xA2, 0x46, 0x9F, 0xFF, 0xFF, 0xFF, 0xD0};
    // Traced: 101 and the top five bits of 0x1234 (00010) make 0xA2, its next eight bits make
    // 0x46, and its last three (100) with five ones of -2 make 0x9F. -2 ends in 110, which with
    // the final true gives 1101 and four zero bits of padding, 0xD0.
    EXPECT_EQ(StreamBytes(stream), expected);

    // Each bool starts as the opposite of what is expected, so a read that reports success without
    // storing anything is noticed.
    bool a = false, b = true, c = false, last = false;
    uint16_t word = 0;
    int32_t value = 0;
    ASSERT_TRUE(stream.ReadBit(a) && stream.ReadBit(b) && stream.ReadBit(c));
    ASSERT_TRUE(stream.Read(word) && stream.Read(value) && stream.Read(last));
    EXPECT_TRUE(a && !b && c && last);
    EXPECT_EQ(word, 0x1234);
    EXPECT_EQ(value, -2);
}

TEST(BitStreamTest, FieldsOfAnyWidthAtAnyOffsetMatchBitByBitWrites)
{
    const uint8_t source[4] = {0xB5, 0x3C, 0xE1, 0x7F};
    for (uint32_t offset = 0; offset < 8; ++offset)
        for (uint32_t width = 1; width <= 32; ++width)
            for (bool rightAligned : {true, false})
            {
                // fast takes the field in one WriteBits call, slow takes the same bits one at a
                // time. 8 offsets, 32 widths and both alignments give 512 cases, among them fields
                // that start or end inside a byte.
                BitStream fast, slow;
                for (uint32_t i = 0; i < offset; ++i)
                {
                    // The alternating prefix moves the field off the byte boundary and shows if
                    // the write disturbs bits already there.
                    fast.WriteBit(i % 2 == 0);
                    slow.WriteBit(i % 2 == 0);
                }
                fast.WriteBits(source, width, rightAligned);
                // The reference: full bytes from bit 7, then the rest's bits
                // from the low or the high end of the last byte.
                for (uint32_t i = 0; i < width / 8; ++i)
                    for (int b = 7; b >= 0; --b)
                        slow.WriteBit(((source[i] >> b) & 1) != 0);
                const uint32_t rest = width % 8;
                // With rest = 3, the right-aligned form takes bits 2, 1, 0 of the last source byte
                // and the left-aligned form bits 7, 6, 5. When rest is 0 the loop does not run,
                // which keeps width 32 from reading source[4].
                for (int b = int(rest) - 1; b >= 0; --b)
                    slow.WriteBit(((source[width / 8] >> (rightAligned ? b : b + int(8 - rest))) & 1) != 0);
                ASSERT_EQ(StreamBytes(fast), StreamBytes(slow)) << offset << " " << width;
                // Skips the prefix, so the read starts at the same unaligned bit as the write did.
                fast.IgnoreBits(offset);
                uint8_t back[4] = {0, 0, 0, 0};
                ASSERT_TRUE(fast.ReadBits(back, width, rightAligned));
                for (uint32_t i = 0; i < width / 8; ++i)
                    EXPECT_EQ(back[i], source[i]);
                if (rest != 0)
                {
                    // For rest = 3 the masks are 0x07 and 0xE0: the read must put the bits back at
                    // the end they came from and leave the other bits of that byte zero.
                    const uint8_t mask = rightAligned ? uint8_t((1u << rest) - 1) : uint8_t(0xFF00u >> rest);
                    EXPECT_EQ(back[width / 8], source[width / 8] & mask) << offset << " " << width;
                }
            }
    // A rewritten stream starts from clear bits.
    BitStream reused;
    reused.Write(uint32_t(0xFFFFFFFF));
    reused.ResetWritePointer();
    reused.Write0();
    reused.Write1();
    // 01 followed by padding is 0x40; bits left over from 0xFFFFFFFF would make it 0x7F or 0xFF.
    EXPECT_EQ(StreamBytes(reused), std::vector<uint8_t>{0x40});
}

TEST(BitStreamTest, AReadPastTheEndFailsAndLeavesThePosition)
{
    const uint8_t bytes[3] = {1, 2, 3};
    BitStream stream(bytes, 3, false);
    uint32_t value = 77;
    // 32 bits are wanted and 24 are there. A read is all or nothing: no part of the value is
    // stored and the offset stays, so the caller can still read something shorter.
    EXPECT_FALSE(stream.Read(value));
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(stream.GetReadOffset(), 0u);
    uint16_t word = 0;
    EXPECT_TRUE(stream.Read(word));
    // After the 16-bit read 8 bits remain. Skipping 9 is refused without moving, which the exact
    // skip of 8 that follows proves, and then not even one bit is left.
    EXPECT_FALSE(stream.IgnoreBits(9));
    EXPECT_TRUE(stream.IgnoreBits(8));
    bool bit = false;
    EXPECT_FALSE(stream.ReadBit(bit));
}

TEST(StringCompressorTest, TextsRoundTripAndBadLengthsFailCleanly)
{
    StringCompressor& codec = *StringCompressor::Instance();
    BitStream stream;
    stream.WriteBit(true);  // off the byte boundary
    codec.EncodeString("hello", kStringCompressorLimit, &stream);
    const std::string longText(5000, 'x');
    codec.EncodeString(longText.c_str(), kStringCompressorLimit, &stream);
    bool bit = false;
    stream.ReadBit(bit);
    std::vector<char> out(kStringCompressorLimit);
    ASSERT_TRUE(codec.DecodeString(out.data(), kStringCompressorLimit, &stream));
    EXPECT_STREQ(out.data(), "hello");
    ASSERT_TRUE(codec.DecodeString(out.data(), kStringCompressorLimit, &stream));
    // The text comes back cut to one character less than the limit, which leaves room for the
    // terminator. Both texts share the stream, so the first decode has to end exactly where the
    // second begins.
    EXPECT_EQ(std::strlen(out.data()), size_t(kStringCompressorLimit - 1));

    // A length beyond the reader's limit, and one beyond the bytes there.
    const struct
    {
        // A 16-bit big-endian length comes first, then the characters. 0x1000 announces 4096 with
        // one byte there; 5 are announced with two there; in the last case all 3 are present, but
        // a limit of 3 has no room for the terminator.
        std::vector<uint8_t> bytes;
        int limit;
    } cases[] = {{{0x10, 0x00, 'a'}, kStringCompressorLimit}, {{0x00, 0x05, 'a', 'b'}, kStringCompressorLimit}, {{0x00, 0x03, 'a', 'b', 'c'}, 3}};
    for (const auto& c : cases)
    {
        BitStream bad(c.bytes.data(), uint32_t(c.bytes.size()), false);
        // A marker that must be overwritten: a failed decode still leaves an empty, terminated
        // string in the buffer, and it returns the stream to where it was.
        out[0] = 'z';
        EXPECT_FALSE(codec.DecodeString(out.data(), c.limit, &bad));
        EXPECT_EQ(out[0], '\0');
        EXPECT_EQ(bad.GetReadOffset(), 0u);
    }
}

namespace
{
// What the handler saw on its latest call, with a running count. The test hands over a pointer to
// it at registration and the handler gets it back as userData, so it must live as long as calls
// can arrive.
struct CallRecord
{
    int calls = 0;
    uint32_t bits = 0;
    uint32_t value = 0;
    bool hasTimestamp = false;
    RakNetTime timestamp = 0;
    SystemAddress sender;
};

// Runs inside HandleRPCPacket, so a test can check the record as soon as that returns.
void RecordCall(RPCParameters* parameters)
{
    auto& record = *static_cast<CallRecord*>(parameters->userData);
    ++record.calls;
    record.bits = parameters->numberOfBitsOfData;
    // The payload is counted in bits, so the byte length is rounded up: 32 bits give 4 bytes, 33
    // would give 5.
    BitStream in(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    in.Read(record.value);
    record.hasTimestamp = parameters->hasTimestamp;
    record.timestamp = parameters->remoteTimestamp;
    record.sender = parameters->sender;
}
} // namespace

TEST(RPCPacketTest, ARegisteredCallRunsWithItsPayloadAndTime)
{
    FakePeer peer;
    peer.Startup(4, 0, nullptr);
    CallRecord record;
    peer.RegisterAsRemoteProcedureCall("Hit", &RecordCall, &record);
    BitStream parameters;
    parameters.Write(uint32_t(0xCAFEF00D));
    const RakNetTime time = 1500;
    ASSERT_TRUE(peer.RPC("Hit", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, LoopbackAddress(9), false, &time));
    ASSERT_EQ(peer.sent.size(), 1u);
    // What the fake peer recorded is fed back as incoming bytes, so the writing and the reading
    // side are checked against each other.
    const std::vector<uint8_t>& packet = peer.sent[0].data;
    EXPECT_EQ(packet[0], ID_RPC);
    // Null is success; otherwise the result is the error text.
    EXPECT_EQ(peer.HandleRPCPacket(packet.data(), uint32_t(packet.size()), LoopbackAddress(9)), nullptr);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.bits, 32u);
    EXPECT_EQ(record.value, 0xCAFEF00Du);
    EXPECT_TRUE(record.hasTimestamp);
    EXPECT_EQ(record.timestamp, 1500u);
    EXPECT_EQ(record.sender, LoopbackAddress(9));

    // Receive runs RPC packets itself.
    peer.Inject(packet, LoopbackAddress(9));
    // Null because Receive consumed the only queued packet; the count going from 1 to 2 shows that
    // it ran the handler and did not just drop the packet.
    EXPECT_EQ(peer.Receive(), nullptr);
    EXPECT_EQ(record.calls, 2);
}

TEST(RPCPacketTest, UnknownNamesAndMalformedPacketsReturnAnError)
{
    FakePeer peer;
    CallRecord record;
    // Hit is registered so that the packets made from the good one below fail for their shape and
    // not for an unknown name.
    peer.RegisterAsRemoteProcedureCall("Hit", &RecordCall, &record);
    BitStream unknown;
    WriteRPCPacket(unknown, "Miss", nullptr, nullptr);
    const char* error = peer.HandleRPCPacket(unknown.GetData(), unknown.GetNumberOfBytesUsed(), LoopbackAddress(1));
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, "Unknown RPC function Miss");

    BitStream good;
    BitStream parameters;
    parameters.Write(uint32_t(5));
    WriteRPCPacket(good, "Hit", &parameters, nullptr);
    std::vector<uint8_t> bytes = StreamBytes(good);
    // A packet is the id, a one-byte name length, the name, a mark telling whether a time follows,
    // then the payload's bit count and bytes. In turn: nothing at all, a name of 3 with 2 bytes
    // there, a name of length 0, a cut payload and a bad time mark.
    const std::vector<std::vector<uint8_t>> malformed = {
        {},
        {ID_RPC, 3, 'H', 'i'},
        {ID_RPC, 0, 0, 0, 0, 0, 0},
        std::vector<uint8_t>(bytes.begin(), bytes.end() - 1),  // one payload byte short of its bit count
        [&] {
            std::vector<uint8_t> b = bytes;
            // For "Hit" the id is at 0, the length 3 at 1 and the name at 2 to 4, which puts the
            // time mark at 5.
            b[5] = 99;  // neither a timestamp mark nor 0
            return b;
        }(),
    };
    for (const std::vector<uint8_t>& packet : malformed)
        EXPECT_NE(peer.HandleRPCPacket(packet.data(), uint32_t(packet.size()), LoopbackAddress(1)), nullptr);
    // The error has to come before the handler is called, not after it has seen half a payload.
    EXPECT_EQ(record.calls, 0);
}

TEST(RPCPacketTest, TheRelayFormWrapsTheCallInAnEnvelopeToTheProxy)
{
    FakePeer peer;
    peer.Startup(1, 0, nullptr);
    SystemAddress recipient;
    ASSERT_TRUE(recipient.FromString("10.1.2.3:4567"));
    // The last two arguments select the relay form: 134 becomes the first byte of the envelope and
    // recipient is the system named in it, while the send itself goes to port 10746.
    ASSERT_TRUE(peer.RPC("Hit", nullptr, HIGH_PRIORITY, RELIABLE_ORDERED, 0, LoopbackAddress(10746), false, nullptr, 134, recipient));
    ASSERT_EQ(peer.sent.size(), 1u);
    const std::vector<uint8_t>& packet = peer.sent[0].data;
    const std::vector<uint8_t> head = {134, uint8_t(~10), uint8_t(~1), uint8_t(~2), uint8_t(~3), 4567 >> 8, 4567 & 0xFF, ID_RPC};
    EXPECT_EQ(std::vector<uint8_t>(packet.begin(), packet.begin() + 8), head);
    EXPECT_EQ(peer.sent[0].target, LoopbackAddress(10746));
    EXPECT_EQ(AddressFromEnvelope(EnvelopeIPv4(recipient), 4567), recipient);
}

namespace
{
// The bytes a decoded table holds: its arrays as allocated, and every text
// too long for the string's own storage.
uint64_t TableFootprint(const DatabaseTable& table)
{
    // A capacity beyond that of an empty string means a separate allocation, with one byte more
    // for the terminator. Shorter texts live inside the string object and are already in the
    // sizeof of their column or cell.
    const auto text = [](const std::string& s) { return s.capacity() > std::string().capacity() ? uint64_t(s.capacity()) + 1 : 0; };
    // Capacity, not size, is counted, since spare room in a vector is memory held too.
    uint64_t bytes = sizeof(table) + table.columns.capacity() * sizeof(DatabaseColumn) + table.rows.capacity() * sizeof(DatabaseRow);
    for (const DatabaseColumn& column : table.columns)
        bytes += text(column.name);
    for (const DatabaseRow& row : table.rows)
    {
        bytes += row.cells.capacity() * sizeof(DatabaseCell);
        for (const DatabaseCell& cell : row.cells)
            bytes += text(cell.text);
    }
    return bytes;
}

// A table of the columns' types with the rows, every cell set (its text of
// the length) or every cell empty.
void WriteTable(BitStream& out, size_t columns, DatabaseCellType type, size_t rows, bool empty, size_t textLength)
{
    DatabaseTable table;
    table.columns.resize(columns, DatabaseColumn{"", type});
    DatabaseCell cell;
    cell.isEmpty = empty;
    // Number and text are both set, so the one cell serves whatever type the columns have.
    cell.number = 3.0;
    cell.text.assign(textLength, 'x');
    table.rows.resize(rows, DatabaseRow{1, std::vector<DatabaseCell>(columns, cell)});
    SerializeDatabaseTable(out, table);
}
} // namespace

TEST(LightweightDatabaseTest, ADecodedTableTakesAFixedMultipleOfItsBytes)
{
    const struct
    {
        const char* what;
        size_t columns;
        DatabaseCellType type;
        size_t rows;
        bool empty;
        size_t textLength;
        // The two refused cases are small on the wire and large in memory. A nameless column is
        // three bytes sent but a whole DatabaseColumn held. 200,000 rows of a 32-bit row id and
        // one empty bit are 825,000 bytes sent, while each row held needs a DatabaseRow and its
        // own array with a DatabaseCell. The 40-row table is just as empty but small enough to
        // pass.
        bool decodes;
    } cases[] = {
        {"a host list", 13, kStringCell, 500, false, 24, true},
        {"numbers", 13, kNumericCell, 2000, false, 0, true},
        {"widest row, no rows", 0xFFFF, kNumericCell, 0, true, 0, false},
        {"one empty cell a row", 1, kNumericCell, 200000, true, 0, false},
        {"a few empty rows", 13, kBinaryCell, 40, true, 0, true},
    };
    for (const auto& c : cases)
    {
        BitStream in;
        WriteTable(in, c.columns, c.type, c.rows, c.empty, c.textLength);
        const uint64_t bytes = in.GetNumberOfBytesUsed();
        DatabaseTable read;
        const bool decoded = DeserializeDatabaseTable(in, read);
        EXPECT_EQ(decoded, c.decodes) << c.what;
        // Refused or not, what the decoder holds stays within its budget.
        EXPECT_LE(TableFootprint(read), DatabaseDecodeBudget(bytes)) << c.what << ": " << bytes << " bytes";
        // The budget itself is held to a linear bound in the input size; otherwise the check above
        // could pass merely because the budget is huge.
        EXPECT_LE(DatabaseDecodeBudget(bytes), kDecodedBytesPerInputByte * bytes + kDecodedBytesSlack);
    }
}

TEST(LightweightDatabaseTest, TablesRoundTripAndCountsMustFitTheirBits)
{
    DatabaseTable table;
    table.columns = {{"NAT", kNumericCell}, {"Game name", kStringCell}, {"IP address", kBinaryCell}};
    DatabaseRow row;
    row.rowID = 7;
    row.cells.resize(3);
    row.cells[0].isEmpty = false;
    row.cells[0].number = 1.0;
    row.cells[1].isEmpty = false;
    row.cells[1].text = "Craft race";
    row.cells[2].isEmpty = false;
    // The explicit length of 16 keeps the seven zero bytes after the nine characters; built from
    // the bare literal, the text would end at the first zero. A binary cell has to come back at
    // its full length.
    row.cells[2].text = std::string("127.0.0.1\0\0\0\0\0\0\0", 16);
    // The three cells of the second row are left as constructed, which counts as empty.
    table.rows = {row, DatabaseRow{8, std::vector<DatabaseCell>(3)}};
    BitStream out;
    SerializeDatabaseTable(out, table);
    DatabaseTable read;
    ASSERT_TRUE(DeserializeDatabaseTable(out, read));
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.columns[1].name, "Game name");
    EXPECT_EQ(read.rows[0].cells[1].text, "Craft race");
    EXPECT_EQ(read.rows[0].cells[2].text.size(), 16u);
    EXPECT_EQ(read.rows[0].cells[0].number, 1.0);
    EXPECT_TRUE(read.rows[1].cells[2].isEmpty);

    // A row count beyond the bits there, a blob longer than its bytes, a
    // cut table: each refused.
    BitStream manyRows;
    // With no columns a row is its 32-bit id alone; a million rows are announced and the stream
    // ends there.
    manyRows.Write(uint16_t(0));
    manyRows.Write(uint32_t(1000000));
    BitStream longBlob;
    // Follows the order of a real table: column count, each column's name and type, row count,
    // then row id, empty flag and blob length. Everything is valid up to that length, which has no
    // bytes behind it.
    longBlob.Write(uint16_t(1));
    StringCompressor::Instance()->EncodeString("IP address", kStringCompressorLimit, &longBlob);
    longBlob.Write(uint8_t(kBinaryCell));
    longBlob.Write(uint32_t(1));
    longBlob.Write(uint32_t(0));
    longBlob.Write(false);
    longBlob.Write(uint32_t(0x7FFFFFFF));
    std::vector<uint8_t> cut = StreamBytes(out);
    cut.resize(cut.size() / 2);
    BitStream half(cut.data(), uint32_t(cut.size()), false);
    // The widest table of empty cells (65,535 columns, 120 rows, 1.2 MB):
    // one bit a cell on the wire, 7.8 million cells decoded.
    BitStream wide;
    wide.Write(uint16_t(0xFFFF));
    for (int c = 0; c < 0xFFFF; ++c)
    {
        StringCompressor::Instance()->EncodeString("", kStringCompressorLimit, &wide);
        wide.Write(uint8_t(kNumericCell));
    }
    wide.Write(uint32_t(120));
    for (uint32_t r = 0; r < 120; ++r)
    {
        // A row costs 32 + 65,535 bits, about 8 KB, and none of its cells carries a value.
        wide.Write(r);
        for (int c = 0; c < 0xFFFF; ++c)
            wide.Write(true);
    }
    for (BitStream* bad : {&manyRows, &longBlob, &half, &wide})
        EXPECT_FALSE(DeserializeDatabaseTable(*bad, read));

    // The client's requests go to the server through the attached peer.
    FakePeer peer;
    peer.Startup(1, 0, nullptr);
    LightweightDatabaseClient client;
    // Without an attached peer there is nothing to send through, so the request fails and is not
    // kept for later.
    EXPECT_FALSE(client.QueryTable("hosts", "", LoopbackAddress(23466)));
    peer.AttachPlugin(&client);
    ASSERT_TRUE(client.QueryTable("hosts", "", LoopbackAddress(23466)));
    ASSERT_TRUE(client.UpdateRow("hosts", "", kNewDatabaseRow, {{"NAT", kNumericCell, row.cells[0]}}, LoopbackAddress(23466)));
    ASSERT_TRUE(client.RemoveRow("hosts", "", 7, LoopbackAddress(23466)));
    ASSERT_EQ(peer.sent.size(), 3u);
    // Each request is one send, in call order, and starts with its own message id.
    EXPECT_EQ(peer.sent[0].data[0], ID_DATABASE_QUERY_REQUEST);
    EXPECT_EQ(peer.sent[1].data[0], ID_DATABASE_UPDATE_ROW);
    EXPECT_EQ(peer.sent[2].data[0], ID_DATABASE_REMOVE_ROW);
    EXPECT_EQ(peer.sent[2].target, LoopbackAddress(23466));
}

TEST(NatPunchthroughTest, OpeningAPathFailsAtOnceAsTheInitiator)
{
    FakePeer peer;
    NatPunchthroughClient client;
    peer.AttachPlugin(&client);
    // True means only that the request was taken. The outcome arrives as a packet in the peer's
    // queue, here a failure that is there at once.
    EXPECT_TRUE(client.OpenNAT(RakNetGUID{99, 0}, LoopbackAddress(50005)));
    Packet* packet = peer.ReceiveIgnoreRPC();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->data[0], ID_NAT_PUNCHTHROUGH_FAILED);
    // The byte after the id marks this side as the initiator, and the packet's guid names the
    // system that was to be reached.
    EXPECT_EQ(packet->data[1], 1);
    EXPECT_EQ(packet->guid.g, 99u);
    peer.DeallocatePacket(packet);
    peer.DetachPlugin(&client);
    // Once detached, the client has no peer to put a result into, so the request is refused
    // outright.
    EXPECT_FALSE(client.OpenNAT(RakNetGUID{99, 0}, LoopbackAddress(50005)));
}

TEST(NatTypeDetectionTest, TheRequestGoesToTheTesterOverTheAttachedPeer)
{
    FakePeer peer;
    NatTypeDetectionClient client;
    EXPECT_FALSE(client.DetectNATType(LoopbackAddress(10737)));
    peer.AttachPlugin(&client);
    ASSERT_TRUE(client.DetectNATType(LoopbackAddress(10737)));
    ASSERT_EQ(peer.sent.size(), 1u);
    // The request is the id byte alone, with nothing after it.
    EXPECT_EQ(peer.sent[0].data, std::vector<uint8_t>{ID_NAT_TYPE_DETECTION_REQUEST});
    EXPECT_EQ(peer.sent[0].target, LoopbackAddress(10737));
    peer.DetachPlugin(&client);
}

TEST(HandshakeTest, MessagesRoundTripAndAnythingElseIsRefused)
{
    BitStream request;
    WriteHandshakeRequest(request, HandshakeRequest{0x1122334455667788ull, std::string(300, 'p')});
    HandshakeRequest readRequest;
    ASSERT_TRUE(ReadHandshakeRequest(request.GetData(), request.GetNumberOfBytesUsed(), readRequest));
    EXPECT_EQ(readRequest.guid, 0x1122334455667788ull);
    // 300 characters went in and 255 come out: a longer password is cut, not refused.
    EXPECT_EQ(readRequest.password, std::string(255, 'p'));

    HandshakeReply reply;
    reply.result = ID_INVALID_PASSWORD;
    reply.guid = 9;
    reply.observed = LoopbackAddress(1234);
    BitStream replyBytes;
    WriteHandshakeReply(replyBytes, reply);
    HandshakeReply readReply;
    ASSERT_TRUE(ReadHandshakeReply(replyBytes.GetData(), replyBytes.GetNumberOfBytesUsed(), readReply));
    EXPECT_EQ(readReply.result, ID_INVALID_PASSWORD);
    EXPECT_EQ(readReply.observed, LoopbackAddress(1234));

    std::vector<uint8_t> good = StreamBytes(request);
    // In turn: an empty message, one a byte short, and two copies of the good one that are altered
    // below.
    std::vector<std::vector<uint8_t>> bad = {{}, std::vector<uint8_t>(good.begin(), good.end() - 1), good, good};
    bad[2].push_back(0);  // a byte more than the message
    bad[3][0] ^= 1;       // another magic
    // A message has to be used up exactly, so a missing byte and an extra byte are both refused.
    for (const std::vector<uint8_t>& bytes : bad)
        EXPECT_FALSE(ReadHandshakeRequest(bytes.data(), bytes.size(), readRequest));
    std::vector<uint8_t> unknownResult = StreamBytes(replyBytes);
    // The result code sits at byte 4, after the magic; 5 is not a code that a reply may carry.
    unknownResult[4] = 5;
    EXPECT_FALSE(ReadHandshakeReply(unknownResult.data(), unknownResult.size(), readReply));
    EXPECT_TRUE(PasswordsMatch("", ""));
    // Length counts, so a password followed by a zero byte differs from the bare one; a comparison
    // that stopped at the first zero would call them equal.
    EXPECT_FALSE(PasswordsMatch("a", std::string("a\0", 2)));
    EXPECT_FALSE(PasswordsMatch("secret", "secreT"));
}

TEST(EnetPeerTest, AHandshakeWithThePasswordConnectsAndExchangesIdentities)
{
    EnetPeer server, client;
    // Port 0 lets the system choose a free port, so the test does not depend on a fixed one being
    // available; the choice is read back through GetInternalID.
    ASSERT_TRUE(server.Startup(4, 0, "127.0.0.1"));
    server.SetIncomingPassword("sesame", 6);
    ASSERT_TRUE(client.Startup(1, 0, "127.0.0.1"));
    const uint16_t port = server.GetInternalID().port;
    ASSERT_NE(port, 0);
    ASSERT_TRUE(client.Connect("127.0.0.1", port, "sesame", 6, 0, 12, 500, 0));
    std::vector<std::vector<uint8_t>> ids;
    ASSERT_TRUE(Pump({&server, &client}, ids, [&] { return !ids[0].empty() && !ids[1].empty(); }));
    // Compared as whole lists: one message on each side and nothing besides.
    EXPECT_EQ(ids[0], std::vector<uint8_t>{ID_NEW_INCOMING_CONNECTION});
    EXPECT_EQ(ids[1], std::vector<uint8_t>{ID_CONNECTION_REQUEST_ACCEPTED});
    const SystemAddress serverAddress = LoopbackAddress(port);
    EXPECT_TRUE(client.IsConnected(serverAddress));
    EXPECT_EQ(server.NumberOfConnections(), 1);
    // Asked about the unassigned address, a peer gives its own GUID, which must be the one the
    // client now holds for the server.
    EXPECT_EQ(client.GetGuidFromSystemAddress(serverAddress), server.GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS));
    // How the server sees the client is what the client learns.
    EXPECT_EQ(client.GetExternalID(UNASSIGNED_SYSTEM_ADDRESS), LoopbackAddress(client.GetInternalID().port));

    // Messages both ways; a second connect to the same server says 16.
    const uint8_t hello[3] = {200, 1, 2};
    // The first byte, 200, is what Pump records as the id.
    ASSERT_TRUE(client.Send(hello, 3, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
    client.Flush();
    ASSERT_TRUE(client.Connect("127.0.0.1", port, "sesame", 6, 0, 12, 500, 0));
    // Both lists start empty again, so the wait ends only on messages from this step.
    ids.assign(2, {});
    ASSERT_TRUE(Pump({&server, &client}, ids, [&] { return Has(ids[0], 200) && Has(ids[1], ID_ALREADY_CONNECTED); }));

    // A graceful shutdown reaches the client as 19.
    server.Shutdown(300, 0, LOW_PRIORITY);
    ids.assign(2, {});
    // Only the client is polled, so the server's notice has to have left during Shutdown itself.
    // Pump also shrinks ids to one list, which puts the client at index 0.
    ASSERT_TRUE(Pump({&client}, ids, [&] { return Has(ids[0], ID_DISCONNECTION_NOTIFICATION); }));
    EXPECT_FALSE(client.IsConnected(serverAddress));
}

TEST(EnetPeerTest, AWrongPasswordAndAFullServerAreRefusedWithTheirCodes)
{
    EnetPeer server, first, wrong, extra;
    ASSERT_TRUE(server.Startup(1, 0, "127.0.0.1"));
    server.SetIncomingPassword("sesame", 6);
    const uint16_t port = server.GetInternalID().port;
    for (EnetPeer* client : {&first, &wrong, &extra})
        ASSERT_TRUE(client->Startup(1, 0, "127.0.0.1"));
    // Tried while the only slot is free, so the refusal can come from the password alone. The
    // refused peer must also leave that slot for first.
    ASSERT_TRUE(wrong.Connect("127.0.0.1", port, "sesam", 5, 0, 12, 500, 0));
    std::vector<std::vector<uint8_t>> ids;
    ASSERT_TRUE(Pump({&server, &wrong}, ids, [&] { return Has(ids[1], ID_INVALID_PASSWORD); }));
    EXPECT_FALSE(Has(ids[0], ID_NEW_INCOMING_CONNECTION));
    EXPECT_EQ(server.NumberOfConnections(), 0);

    ASSERT_TRUE(first.Connect("127.0.0.1", port, "sesame", 6, 0, 12, 500, 0));
    ids.clear();
    ASSERT_TRUE(Pump({&server, &first}, ids, [&] { return Has(ids[1], ID_CONNECTION_REQUEST_ACCEPTED); }));
    // This password is right, so the refusal can only be due to the one slot that first holds.
    ASSERT_TRUE(extra.Connect("127.0.0.1", port, "sesame", 6, 0, 12, 500, 0));
    ids.clear();
    ASSERT_TRUE(Pump({&server, &extra}, ids, [&] { return Has(ids[1], ID_NO_FREE_INCOMING_CONNECTIONS); }));
    EXPECT_EQ(server.NumberOfConnections(), 1);
}

TEST(EnetPeerTest, AConnectThatNeverHandshakesHoldsNoSlotPastTheDeadline)
{
    EnetPeer server;
    ASSERT_TRUE(server.Startup(2, 0, "127.0.0.1"));
    // A short deadline lets the slot be released well inside the 5 second loop below.
    server.SetHandshakeTimeout(200);
    const uint16_t port = server.GetInternalID().port;
    // A bare ENet client: it connects and says nothing.
    ENetPeer* peer = nullptr;
    ENetHost* bare = BareClient(port, peer);
    ASSERT_NE(peer, nullptr);
    bool sawSlot = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end)
    {
        ENetEvent event;
        // The bare host has to be serviced too, or its connect would not complete.
        while (enet_host_service(bare, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        // Until its handshake a connection may take a slot, but no packet about it may come out. A
        // failure is noted without leaving the loop, so the packet is still given back.
        while (Packet* packet = server.Receive())
        {
            ADD_FAILURE() << "the silent connection produced message " << int(packet->data[0]);
            server.DeallocatePacket(packet);
        }
        // Remembers that the slot was taken at some point. Zero slots are in use at the start as
        // well, so without this the loop would end before the client had connected.
        sawSlot = sawSlot || server.GetSlotsInUse() == 1;
        if (sawSlot && server.GetSlotsInUse() == 0)
            break;
        RakSleep(1);
    }
    EXPECT_TRUE(sawSlot);
    EXPECT_EQ(server.GetSlotsInUse(), 0u);
    EXPECT_EQ(server.NumberOfConnections(), 0);
    enet_host_destroy(bare);
}

// A server for two and a client connecting to it on 127.0.0.1: the
// server's port, 0 when either failed.
uint16_t StartPair(EnetPeer& server, EnetPeer& client)
{
    if (!server.Startup(2, 0, "127.0.0.1") || !client.Startup(1, 0, "127.0.0.1"))
        return 0;
    const uint16_t port = server.GetInternalID().port;
    // True from Connect means that the attempt has begun; the caller has to service both peers
    // before they are connected. The server has no password set, which the null password of length
    // 0 matches.
    return client.Connect("127.0.0.1", port, nullptr, 0, 0, 12, 500, 0) ? port : 0;
}

TEST(EnetPeerTest, APeersBytesComeOutMarkedAsItsOwnUnlikeTheKitsEvents)
{
    EnetPeer server, client;
    const uint16_t port = StartPair(server, client);
    ASSERT_NE(port, 0);
    std::vector<std::pair<uint8_t, bool>> seen;
    bool sent = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end && seen.size() < 2)
    {
        while (Packet* packet = server.Receive())
        {
            // A peer can choose any first byte for its data, so the id alone does not tell who
            // made a packet; the flag is recorded with it.
            seen.emplace_back(packet->data[0], packet->fromPeer);
            server.DeallocatePacket(packet);
        }
        while (Packet* packet = client.Receive())
        {
            // The bytes of "connection accepted", sent as data.
            const uint8_t forged[1] = {ID_CONNECTION_REQUEST_ACCEPTED};
            // Waits for the client's own acceptance, as it has no connection to send over before
            // that, and sends only once.
            if (packet->data[0] == ID_CONNECTION_REQUEST_ACCEPTED && !sent)
                sent = client.Send(forged, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, LoopbackAddress(port), false);
            client.DeallocatePacket(packet);
        }
        RakSleep(1);
    }
    const std::vector<std::pair<uint8_t, bool>> expected = {{ID_NEW_INCOMING_CONNECTION, false}, {ID_CONNECTION_REQUEST_ACCEPTED, true}};
    EXPECT_EQ(seen, expected);
}

TEST(EnetPeerTest, BeforeItsHandshakeAConnectionCanSendNothingLargerThanAHandshake)
{
    EnetPeer server;
    ASSERT_TRUE(server.Startup(2, 0, "127.0.0.1"));
    const uint16_t port = server.GetInternalID().port;
    // A bare ENet client that sends a 200 KB message in place of the
    // handshake: the server must hold none of it.
    ENetPeer* peer = nullptr;
    ENetHost* bare = BareClient(port, peer);
    ASSERT_NE(peer, nullptr);
    bool sent = false;
    // The peak over the whole run, since bytes held for a moment and then dropped would not show
    // at the end.
    size_t mostWaiting = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    // Runs its full 1.5 seconds with no early exit: the test is about something that must not
    // happen, so it needs time in which it could.
    while (std::chrono::steady_clock::now() < end)
    {
        ENetEvent event;
        while (enet_host_service(bare, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_CONNECT && !sent)
            {
                const std::vector<uint8_t> large(200 * 1024, 0x41);
                // The packet takes its own copy of large, which goes out of scope right after. A
                // result of 0 means that the message was queued, and from then on ENet owns the
                // packet.
                sent = enet_peer_send(peer, 0, enet_packet_create(large.data(), large.size(), ENET_PACKET_FLAG_RELIABLE)) == 0;
            }
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        while (Packet* packet = server.Receive())
        {
            ADD_FAILURE() << "the connection produced message " << int(packet->data[0]);
            server.DeallocatePacket(packet);
        }
        mostWaiting = std::max(mostWaiting, server.GetBytesWaiting());
        RakSleep(1);
    }
    // Without this, a message that was not even queued would meet the bound for nothing.
    ASSERT_TRUE(sent);
    EXPECT_LE(mostWaiting, kMaxHandshakeLength);
    enet_host_destroy(bare);
}

TEST(EnetPeerTest, AConnectNobodyAnswersFailsWithinItsAttempts)
{
    EnetPeer silent, client;
    ASSERT_TRUE(silent.Startup(1, 0, "127.0.0.1"));
    const uint16_t port = silent.GetInternalID().port;
    silent.Shutdown(0, 0, LOW_PRIORITY);  // the port is free again: nobody answers
    ASSERT_TRUE(client.Startup(1, 0, "127.0.0.1"));
    // The failure has to arrive inside Pump's 5 seconds; this call passes 3 and 100 where the
    // connects that get an answer pass 12 and 500.
    ASSERT_TRUE(client.Connect("127.0.0.1", port, nullptr, 0, 0, 3, 100, 0));
    std::vector<std::vector<uint8_t>> ids;
    ASSERT_TRUE(Pump({&client}, ids, [&] { return Has(ids[0], ID_CONNECTION_ATTEMPT_FAILED); }));
    // A failed attempt must give back the slot it used.
    EXPECT_EQ(client.GetSlotsInUse(), 0u);
}

TEST(EnetPeerTest, WhatWaitsToGoToAConnectionIsBounded)
{
    // A client that stops reading acknowledges nothing: the server's sends
    // to it wait, up to the budget, and then fail; small messages count
    // their own bookkeeping too.
    EnetPeer server, client;
    const uint16_t port = StartPair(server, client);
    ASSERT_NE(port, 0);
    std::vector<std::vector<uint8_t>> ids(2);
    ASSERT_TRUE(Pump({&server, &client}, ids, [&] {
        return Has(ids[0], ID_NEW_INCOMING_CONNECTION) && Has(ids[1], ID_CONNECTION_REQUEST_ACCEPTED);
    }));
    // The server knows the client by the loopback address and the client's own port.
    const SystemAddress clientAddress = LoopbackAddress(client.GetInternalID().port);
    // The large size fills the budget mainly with payload; the small one checks that many tiny
    // messages are limited too.
    for (const size_t size : {size_t(64 * 1024), size_t(8)})
    {
        const std::vector<uint8_t> message(size, 0x42);
        size_t accepted = 0;
        // Neither peer is polled in this loop, so no acknowledgement is taken in and accepted
        // messages stay counted. The first refused Send ends it; 100,000 tries is the stop if none
        // is refused.
        for (int i = 0; i < 100000 && server.Send(message.data(), uint32_t(size), HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientAddress, false); ++i)
            ++accepted;
        EXPECT_GT(accepted, 0u) << size;
        // Each accepted message is charged its size plus a fixed cost: 10 messages of 8 bytes
        // count as 80 bytes plus 10 times kQueuedMessageCost.
        EXPECT_LE(accepted * (size + EnetPeer::kQueuedMessageCost), EnetPeer::kMaxQueuedData) << size;
        EXPECT_LE(server.GetQueuedBytes(clientAddress), EnetPeer::kMaxQueuedData) << size;
        // Once the client reads again, what was queued is given back.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Both ends are polled: the client to acknowledge, the server to take the acknowledgements
        // in and release the messages. The queue must be back at 0 before the next size, or what
        // was left would use up part of its budget.
        while (std::chrono::steady_clock::now() < end && server.GetQueuedBytes(clientAddress) > 0)
        {
            while (Packet* packet = server.Receive())
                server.DeallocatePacket(packet);
            while (Packet* packet = client.Receive())
                client.DeallocatePacket(packet);
            RakSleep(1);
        }
        EXPECT_EQ(server.GetQueuedBytes(clientAddress), 0u) << size;
    }
}
