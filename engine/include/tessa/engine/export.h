/*
 * Exports the marked symbols while the engine is being built, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(TESSA_ENGINE_BUILD)
#define TESSA_ENGINE_EXPORT Q_DECL_EXPORT
#else
#define TESSA_ENGINE_EXPORT Q_DECL_IMPORT
#endif
