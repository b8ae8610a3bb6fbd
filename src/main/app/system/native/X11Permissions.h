#pragma once

// What the X server offers in place of the permissions other desktops grant.
namespace marvokel::native {

// The server speaks XInput 2.0 or later. Asked once per process.
bool xinput2_present();

// A 1x1 image of the root window can be read. Asked each time: the display
// may go away.
bool root_pixel_readable();

}  // namespace marvokel::native
