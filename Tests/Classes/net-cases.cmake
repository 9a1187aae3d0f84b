# Networked player cases that no peer can abuse (included by CMakeLists.txt).
#
# A server and a client player on 127.0.0.1 while a hostile peer floods
# every kind of message a player can send (the kit's event ids as data,
# forged senders and owners, the engine's ids and calls, 900 KB buffered
# calls, a host-list table of a million bytes, junk, a real RPC with wrong
# arguments, 10,000 clones of one view ID and clones past the budget) over
# three reconnects, besides connections that never handshake, and a later
# peer forges a destroy: states and calls still flow between the two
# players, nothing of the peer's is obeyed, one view ID makes one clone and
# reconnects no more clones, the server's resident memory stays within 10%
# of its quiet run and it writes a few dozen lines, the later peer's
# refusal among them. Its other rows: the first player instantiates with
# its first view ID; a real RPC with its right arguments at 50,000 a second
# runs and is passed on within its budget while states keep reaching the
# client; players from many loopback addresses leave a bounded number of
# clones and lock nobody out; a reconnect loop of thousands of connections
# leaves the server's memory where it was.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NORVA_NET_CASE_DEPS REQUIRED IMPORTED_TARGET libenet)
target_link_libraries(network_test_peer PRIVATE PkgConfig::NORVA_NET_CASE_DEPS)
add_test(NAME player_e2e_network_hostile
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/RunNetworkHostileCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                 ${CMAKE_SOURCE_DIR} ${_bundles}/player_e2e_network_hostile $<TARGET_FILE:network_test_peer>)
set_tests_properties(player_e2e_network_hostile PROPERTIES LABELS norva_player
                     ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=disabled:")
norva_waits(player_e2e_network_hostile)
# Its reconnect loop of 3,000 connections, in the play stage only: under the
# sanitizers the program's own data, which the managed collector scans and
# sizes its first collection by, is some 23 MB where the play build's is
# 1.3 MB, so the heap grows some 8 MB before it collects.
add_test(NAME player_e2e_network_reconnects
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/RunNetworkHostileCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                 ${CMAKE_SOURCE_DIR} ${_bundles}/player_e2e_network_reconnects $<TARGET_FILE:network_test_peer> reconnects)
set_tests_properties(player_e2e_network_reconnects PROPERTIES LABELS norva_player
                     ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=disabled:")
norva_waits(player_e2e_network_reconnects)
norva_play_stage_only(player_e2e_network_reconnects)
