// The grids and stacks that the description tests describe.
#pragma once

// Layers la and lb overlap in 10..30 x 0..20; la and lc have no common area; lb holds floats,
// so stack st is of type 2. "noindex" lacks its INDEX table. ig has a value
// table of three classes and cells 10 wide and 20 high.
inline const char* const kGridsAndStacks = R"(
grid ig int
  origin 100 200
  cell 10 20
  rows
    1 2 3
    3 3 *
end

table ig.vat
  item VALUE 4 10 B 0
  item COUNT 4 10 B 0
  rows
    1 1
    2 1
    3 3
end

grid fg float
  origin 0 0
  cell 5
  rows
    1.5 2.5
end

grid la int
  origin 0 0
  cell 10
  rows
    1 2 3
    4 5 6
end

grid lb float
  origin 10 0
  cell 10
  rows
    1.5 2.5 3.5
    4 5 6
end

grid lc int
  origin 100 100
  cell 10
  rows
    1
end

stack st la lb

table st.index
  item LAYER 16 16 C
  item NUMBER 4 5 B 0
  rows
    la 1
    lb 2
end

stack apart la lc

table apart.index
  item LAYER 16 16 C
  rows
    la
end

stack noindex la
)";
