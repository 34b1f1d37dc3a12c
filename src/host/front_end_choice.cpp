#include "front_end.h"
#include "headless.h"

namespace host {

std::unique_ptr<FrontEnd> ChooseFrontEnd(HostSession& session) {
  return std::make_unique<HeadlessFrontEnd>(session);
}

}  // namespace host
