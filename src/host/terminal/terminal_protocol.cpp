/*
 * Builds a new table of picture protocols, owned by the caller.
 */
#include "terminal_protocol.h"

#include "blocks_protocol.h"
#include "kitty_protocol.h"
#include "sixel_protocol.h"

namespace host::terminal {

ProtocolTable StandardProtocols() {
  ProtocolTable table;
  // Reordering these changes which one a terminal that draws several gets.
  table.push_back(MakeKittyProtocol());
  table.push_back(MakeSixelProtocol());
  table.push_back(MakeBlocksProtocol());
  return table;
}

}  // namespace host::terminal
