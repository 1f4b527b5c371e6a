// The plug-in's library: its modules register their classes when it loads.
namespace {
}
