// The one include a program needs: every exported function and interface of the library, and
// the host API (windows, messages, clock) that a program's window procedure and loop use, with
// the object runtime (CoInitializeEx) that music needs on the thread that makes the console.
#pragma once

#include "platform/com.h"
#include "platform/host.h"

#include "torvik/Export.h"
#include "torvik/Report.h"
#include "torvik/Tracked.h"
#include "torvik/Diagnostics.h"
// Each interface family adds its header here.
#include "torvik/Font.h"
#include "torvik/Input.h"
#include "torvik/Screen.h"
#include "torvik/Console.h"
#include "torvik/FrameTime.h"
#include "torvik/SoundDevice.h"
#include "torvik/SoundBuffer.h"
#include "torvik/Connection.h"
#include "torvik/DatagramPort.h"
#include "torvik/String.h"
#include "torvik/Object.h"
#include "torvik/Collection.h"
#include "torvik/Exception.h"
#include "torvik/Filters.h"
#include "torvik/ResourceStream.h"
#include "torvik/Drawable.h"
#include "torvik/Bitmaps.h"
#include "torvik/DXProbe.h"
#include "torvik/Math3D.h"
#include "torvik/Object3D.h"
#include "torvik/Texture.h"
#include "torvik/Screen3D.h"
#include "torvik/Light.h"
#include "torvik/Camera.h"
#include "torvik/Video.h"
