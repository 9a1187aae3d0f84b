# Networked player cases that no peer can abuse (included by CMakeLists.txt).
#
# A server and a client player on 127.0.0.1 while a hostile peer sends the
# kit's event ids as data, forged senders and owners, 900 KB buffered calls
# in a reconnect loop, a host-list table of a million bytes, junk, and
# connections that never handshake: states and calls still flow between
# the two players, nothing of the peer's is obeyed, the server's resident
# memory stays within 10% of its quiet run and it writes a few dozen lines.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NORVA_NET_CASE_DEPS REQUIRED IMPORTED_TARGET libenet)
target_link_libraries(network_test_peer PRIVATE PkgConfig::NORVA_NET_CASE_DEPS)
add_test(NAME player_e2e_network_hostile
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/RunNetworkHostileCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                 ${CMAKE_SOURCE_DIR} ${_bundles}/player_e2e_network_hostile $<TARGET_FILE:network_test_peer>)
set_tests_properties(player_e2e_network_hostile PROPERTIES LABELS norva_player
                     ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=disabled:")
