// Marks what libtorvik exports; everything else stays inside the library.
#pragma once

// Stands before every exported class and function of the library.
#define TORVIK_API __attribute__((visibility("default")))
