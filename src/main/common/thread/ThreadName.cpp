#include "common/thread/ThreadName.h"

#include <pthread.h>

#include <string>

namespace marvokel::thread {

void set_current_name(std::string_view name) {
  const std::string cut(name.substr(0, 15));
  ::pthread_setname_np(::pthread_self(), cut.c_str());
}

}  // namespace marvokel::thread
