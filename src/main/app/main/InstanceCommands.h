#pragma once

#include "app/system/single_instance/CommandQueue.h"
#include "app/system/single_instance/InstanceCommand.h"

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::main {

// Carries out one command of a later launch, on the main thread.
void carry_out_instance_command(state::AppContext& context, const single_instance::InstanceCommand& command);

// The instance-command task: drains the queue on the main thread, one
// command at a time in queue order, for as long as any producer and the
// context live.
void forward_instance_commands(single_instance::CommandReceiver receiver, state::AppContext& context);

}  // namespace marvokel::main
