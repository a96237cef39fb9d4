#pragma once

/** Makes sure the X server knows the names of the window manager's atoms. The framework looks them up only
    if they exist, and on a display that no window manager and no toolkit has touched (a host of its own on
    a bare X server) they do not, and putting the editor into the host's window fails. Made here, they live
    on in the server for as long as the host's own connection does. */
void createWindowManagerAtoms();
