T   NAME         L        R
0   NULLWERKZEUG 0        0
1   FRAESER10    60.000   5.000
5   BOHRER8      80.000   4.000
