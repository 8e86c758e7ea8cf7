#include "hosts/serve/serve_host.hpp"

#include <iostream>

namespace orlesk::serve {

int run(const ServeOptions&) {
  std::cerr << "orlesk: serve is not available yet\n";
  return 1;
}

}  // namespace orlesk::serve
