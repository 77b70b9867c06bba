// platform services
