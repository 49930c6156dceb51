// Marks what libtorvik exports; everything else stays inside the library.
#pragma once

#define TORVIK_API __attribute__((visibility("default")))
