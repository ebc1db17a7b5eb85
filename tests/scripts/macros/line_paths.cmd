/ErrorStdOut /Korvex3ExecuteLine "ConsoleWrite(@ScriptFullPath & @LF & @ScriptDir & @LF & @ScriptName & @LF & @ScriptLineNumber & ' ' & @Compiled & @LF)"
