// A loadable module that is not the vision module: it has no table to give.
#include <QtGlobal>

extern "C" Q_DECL_EXPORT int trevano_something_else() {
    return 1;
}
