namespace ts940ctl {}
