#include "FrameSeams.h"

FormatterDialog& FormatterDialogHook() {
    static FormatterDialog hook;
    return hook;
}
