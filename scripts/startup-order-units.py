# gdb -batch -x scripts/startup-order-units.py --args build-release/host/norvo > units.txt
# Prints the compiled QML unit (its qmlData symbol) of each QML file the program loads, as it
# loads it; scripts/startup-order places those first among the library's read-only data.
import gdb

gdb.execute('set pagination off')
gdb.execute('set breakpoint pending on')
gdb.execute('handle SIGPIPE SIG32 SIG33 SIG34 nostop noprint pass')


class UnitFound(gdb.FinishBreakpoint):
    def stop(self):
        cached_unit = int(gdb.parse_and_eval('$rax'))  # const QQmlPrivate::CachedQmlUnit *
        if cached_unit:
            data = int(gdb.parse_and_eval(f'*(unsigned long *){cached_unit}'))  # its qmlData
            print(gdb.execute(f'info symbol {data}', to_string=True), end='', flush=True)
        return False


class UnitLookup(gdb.Breakpoint):
    def stop(self):
        UnitFound(gdb.newest_frame(), internal=True)
        return False


# The lookup that qmlcachegen's loader registers with the engine (anonymous namespace, `app`).
UnitLookup('_ZN12_GLOBAL__N_18Registry16lookupCachedUnitERK4QUrl')
gdb.execute('run')
