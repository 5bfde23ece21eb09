// The scripts a board plays on its cells, clue numbers and trails, short
// and fixed for tests: a cell's script ends 3 updates after its delay and
// stays, a number waits its delay and stays, a trail ends 20 updates after
// its delay. Library text without the enclosing element.
#pragma once

namespace tilvora::test {

inline const char* const kBoardScripts = R"(
  <animation name="tile_solid"><pause time="delay + 3"/><persist/></animation>
  <animation name="tile_hole"><pause time="delay + 3"/><persist/></animation>
  <animation name="tile_invalid_hole"><pause time="delay + 3"/><persist/></animation>
  <animation name="tile_invalid_solid"><pause time="delay + 3"/><persist/></animation>
  <animation name="init_hole"><persist/></animation>
  <animation name="intro_number"><pause time="delay"/><persist/></animation>
  <animation name="revealed_tile"><pause time="delay + 20"/></animation>
  <animation name="incorrectly_revealed_hole"><pause time="delay + 20"/></animation>
  <animation name="incorrectly_revealed_tile"><pause time="delay + 20"/></animation>
)";

}  // namespace tilvora::test
